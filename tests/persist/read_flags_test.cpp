// The read-flag store: the table built from the scripts, its stored form, carrying flags over
// when the scripts change, damaged and foreign files, and marking click waits.
#include "persist/read_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file_system.h"
#include "platform/message_box.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

using Result = CReadFlags::LoadResult;

class ReadFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetMessageBoxObserver([this](const std::string& caption, const std::string& text, int32_t) {
            boxes.push_back(caption + "|" + text);
        });
        base = temp.Path() + "/";
        // Three waits, two waits, a table, a lower-case wait and one inside a comment.
        Script("a.txt", "x<KW>y<KW>\r\n<KW>#");
        Script("b.txt", "<KW><If l,(a>3)><KW>");
        Script("num.csv", "<KW>");
        Script("c.txt", "<kw>//<KW>\r\n");
    }
    void TearDown() override { SetMessageBoxObserver(nullptr); }

    void Script(const std::string& name, const std::string& text) {
        source.Add(name, text);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
            std::sort(names.begin(), names.end());
        }
    }
    Result Load(CReadFlags& f) {
        return f.LoadReadFlags(CReadFlags::CountEntries(names, source, nullptr), base);
    }
    std::string File() const { return temp.Path() + "/sys/kidoku.dat"; }
    std::vector<uint8_t> FileBytes() const {
        return ReadWholeFile(File()).value_or(std::vector<uint8_t>());
    }
    void WriteFile(const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(temp.Path() + "/sys");
        ASSERT_TRUE(WriteFileAtomic(File(), bytes.data(), bytes.size()));
    }

    testsupport::TempDir temp;
    std::string base;
    CMemoryEntrySource source;
    std::vector<std::string> names;
    std::vector<std::string> boxes;
};

TEST_F(ReadFlagsTest, CountsRawClickWaits) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t waits;
    } cases[] = {
        {"s.txt", "<KW><KW>", 2},
        {"s.txt", "<kw><Kw><KW ><KWX><KW\x81\x40>", 3},  // every spelling the parser runs as KW
        {"s.csv", "<KW>", 0},         {"s.CSV", "<KW>", 1},  // the extension is compared exactly
        {"s.txt", "/*<KW>*/", 1},                            // raw text: comments count
        {"s.txt", "\x82<KW>", 0},      // the '<' is the second byte of a character
        {"s.txt", "\x82\xa0<KW>", 1},  // after a whole two-byte character
        {"s.txt", "<<KW>", 1},        {"s.txt", "<KW", 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(CountClickWaits(c.name, bytes), c.waits) << c.name << " " << c.text;
    }
}

TEST_F(ReadFlagsTest, BuildsStoresAndReloads) {
    CReadFlags f;
    ASSERT_EQ(Load(f), Result::kBuilt);
    ASSERT_EQ(f.EntryCount(), 4);  // name order: a.txt b.txt c.txt num.csv
    EXPECT_EQ(f.FindScript("A.TXT"), 0);
    EXPECT_EQ(f.FindScript("a.tx"), -1);
    EXPECT_EQ(f.Offset(1), 3u);
    EXPECT_EQ(f.Offset(2), 5u);
    EXPECT_EQ(f.FlagAreaSize(), 7u);  // 3 + 2 + 2 + 0

    std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 4 + 36 * 4 + 7u);
    // The names are scrambled with the key, the rest is plain.
    EXPECT_EQ(bytes[4], static_cast<uint8_t>('a' + kReadFlagKey[0]));
    EXPECT_EQ(bytes[5], static_cast<uint8_t>('.' + kReadFlagKey[1]));
    EXPECT_EQ(bytes[4 + 32], static_cast<uint8_t>('b' + kReadFlagKey[0]));
    EXPECT_EQ(bytes[4 + 32 * 4 + 4], 3);

    // The flags of b.txt lie at its offset + 1 and + 2; they survive a reload.
    EXPECT_TRUE(f.SetFlag(1, 1, 1));
    EXPECT_TRUE(f.SetFlag(1, 2, 1));
    EXPECT_FALSE(f.SetFlag(1, 3, 1));  // beyond the script's waits
    EXPECT_TRUE(f.SaveReadFlags(base));
    bytes = FileBytes();
    EXPECT_EQ(bytes[4 + 36 * 4 + 4], 1);
    EXPECT_EQ(bytes[4 + 36 * 4 + 5], 1);
    EXPECT_EQ(bytes[4 + 36 * 4 + 3], 0);

    CReadFlags g;
    EXPECT_EQ(Load(g), Result::kLoaded);
    EXPECT_EQ(g.GetFlag(1, 2), 1);
    EXPECT_EQ(g.GetFlag(0, 3), 0);
    EXPECT_EQ(g.Encode(), bytes);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReadFlagsTest, ClickWaitsMarkPagesRead) {
    CReadFlags f;
    ASSERT_EQ(Load(f), Result::kBuilt);
    f.OnClickWait("B.txt", 2);
    EXPECT_EQ(f.CurrentScript(), 1);
    EXPECT_FALSE(f.PageWasRead());
    f.OnClickWait("b.txt", 2);
    EXPECT_TRUE(f.PageWasRead());
    EXPECT_EQ(f.GetFlag(1, 2), 1);
    EXPECT_EQ(f.GetFlag(1, 1), 0);

    // The last wait of the last entry with waits (c.txt) lies past the flag area: it is never
    // stored and reads as new every time.
    f.OnClickWait("c.txt", 2);
    f.OnClickWait("c.txt", 2);
    EXPECT_FALSE(f.PageWasRead());
    f.OnClickWait("c.txt", -1);  // past an end marker
    EXPECT_FALSE(f.PageWasRead());
    EXPECT_TRUE(boxes.empty());

    f.OnClickWait("missing.txt", 1);
    EXPECT_EQ(f.CurrentScript(), -1);
    EXPECT_FALSE(f.PageWasRead());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR|既読ファイル名が検索できませんでした");
    f.OnClickWait("missing.txt", 2);  // told once per script
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ReadFlagsTest, ChangedScriptsCarryFlagsByName) {
    {
        CReadFlags f;
        ASSERT_EQ(Load(f), Result::kBuilt);
        for (int k = 1; k <= 3; ++k) f.SetFlag(0, k, 1);
        f.SetFlag(1, 2, 1);
        ASSERT_TRUE(f.SaveReadFlags(base));
    }
    // A new script sorted first moves every entry; a.txt gains a wait.
    Script("0new.txt", "<KW>");
    Script("a.txt", "<KW><KW><KW><KW>");
    CReadFlags g;
    EXPECT_EQ(Load(g), Result::kMigrated);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "既読情報チェック|既読情報が変更されておりますので\r\n変更処理を行います");
    ASSERT_EQ(g.FindScript("a.txt"), 1);
    EXPECT_EQ(g.GetFlag(0, 1), 0);
    EXPECT_EQ(g.GetFlag(1, 1), 1);
    EXPECT_EQ(g.GetFlag(1, 3), 1);
    EXPECT_EQ(g.GetFlag(1, 4), 0);
    EXPECT_EQ(g.GetFlag(2, 1), 0);
    EXPECT_EQ(g.GetFlag(2, 2), 1);
    EXPECT_EQ(FileBytes(), g.Encode());  // rewritten once, after the carry-over

    CReadFlags h;
    EXPECT_EQ(Load(h), Result::kLoaded);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(h.GetFlag(2, 2), 1);
}

TEST_F(ReadFlagsTest, DamagedAndForeignFilesKeepWhatCanBeRead) {
    std::vector<uint8_t> good;
    {
        CReadFlags f;
        ASSERT_EQ(Load(f), Result::kBuilt);
        f.SetFlag(0, 1, 1);
        f.SetFlag(1, 1, 1);
        good = f.Encode();
    }
    auto withOffset = [&](int entry, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + 4 + 32 * 4 + 4 * entry, &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool aKept, bKept;
    } cases[] = {
        {"empty", {}, false, false},
        {"short count", {4, 0}, false, false},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, false, false},
        {"flag area cut", std::vector<uint8_t>(good.begin(), good.end() - 3), true, false},
        {"offset past the area", withOffset(1, 1000), true, false},
        {"offsets backwards", withOffset(2, 1), true, false},
        {"first offset not 0", withOffset(0, 1), false, true},
        {"text file", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\r', '\n'}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        boxes.clear();
        CReadFlags f;
        EXPECT_EQ(LoadReadFlagsAtStartUp(f, names, source, base, nullptr), Result::kDamaged);
        ASSERT_TRUE(f.Loaded());
        EXPECT_EQ(f.GetFlag(0, 1), c.aKept ? 1 : 0);
        EXPECT_EQ(f.GetFlag(1, 1), c.bKept ? 1 : 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "ERROR|既読が初期化されていません");
        // The damaged file is kept beside; the new table replaces it.
        EXPECT_EQ(ReadWholeFile(File() + ".bad").value_or(std::vector<uint8_t>()), c.bytes);
        EXPECT_EQ(FileBytes(), f.Encode());
        f.OnClickWait("a.txt", 2);  // the story goes on
    }
}

TEST_F(ReadFlagsTest, NoTableStoresNothing) {
    WriteFile({1, 2, 3, 4, 5});
    CReadFlags f;
    EXPECT_EQ(LoadReadFlagsAtStartUp(f, {}, source, base, nullptr), Result::kFailed);
    EXPECT_FALSE(f.Loaded());
    f.OnClickWait("a.txt", 1);
    f.OnClickWait("a.txt", 2);
    EXPECT_FALSE(f.PageWasRead());
    EXPECT_FALSE(f.SetFlag(0, 1, 1));
    EXPECT_FALSE(f.SaveReadFlags(base));
    EXPECT_EQ(FileBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(boxes.size(), 2u);  // the start-up message, and "not set" only once
    EXPECT_EQ(boxes[0], "ERROR|既読が初期化されていません");
    EXPECT_EQ(boxes[1], "ERROR|既読情報が設定されていません");
}

TEST_F(ReadFlagsTest, UnreadableEntryCountsNoWaits) {
    names.push_back("gone.txt");
    std::vector<CReadFlags::Entry> entries = CReadFlags::CountEntries(names, source, nullptr);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[4].waits, 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "gone.txt|既読情報がありません");
}

TEST_F(ReadFlagsTest, ScrambleUsesAFixedKey) {
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 250, 0xFF};
    std::vector<uint8_t> copy = bytes;
    ScrambleReadFlagNames(bytes.data(), bytes.size(), "ABCD");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'A', 250 + 'B' - 256, 'C' - 1}));
    UnscrambleReadFlagNames(bytes.data(), bytes.size(), "ABCD");
    EXPECT_EQ(bytes, copy);
}

TEST_F(ReadFlagsTest, TheScriptsClickWaitsMarkFlagsUntilShutdown) {
    CScriptData data;
    data.SetScriptSource(&source);
    data.SetAppendText([](MessagePage&, const FontRecord&, std::string_view) {});
    std::unique_ptr<CReadFlags> f = StartReadFlags(data, nullptr);
    ASSERT_EQ(Load(*f), Result::kBuilt);
    ASSERT_EQ(data.LoadScript("a.txt"), 1);
    auto nextWait = [&] {
        for (int i = 0; i < 10; ++i)
            if (data.ClassifyStatement() == StepResult::kClickWait) return true;
        return false;
    };
    ASSERT_TRUE(nextWait());
    EXPECT_EQ(f->CurrentOrdinal(), 1);
    EXPECT_FALSE(f->PageWasRead());
    ASSERT_TRUE(nextWait());
    EXPECT_EQ(f->GetFlag(0, 1), 1);
    EXPECT_EQ(f->GetFlag(0, 2), 1);
    EXPECT_EQ(f->GetFlag(0, 3), 0);
    // Read again from the start: the first wait was read before.
    ASSERT_EQ(data.LoadScript("a.txt"), 1);
    ASSERT_TRUE(nextWait());
    EXPECT_TRUE(f->PageWasRead());

    StopReadFlags(f, data, base);
    EXPECT_EQ(f, nullptr);
    CReadFlags stored;
    ASSERT_EQ(Load(stored), Result::kLoaded);
    EXPECT_EQ(stored.GetFlag(0, 2), 1);
    // Later waits reach no store.
    ASSERT_EQ(data.LoadScript("a.txt"), 1);
    EXPECT_TRUE(nextWait());
}

}  // namespace
