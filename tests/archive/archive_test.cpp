// Reading archives: the lookup rules, missing files, and archives damaged in every field.
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "core/error_log.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

using namespace tessaroy;

namespace fs = std::filesystem;

namespace {

// Packs archives with the library's writer, in some tests changes their bytes, and reads them back
// through CArchive. The fixture gives each test its own folder and records message boxes, so a
// test can check which boxes came up or that none did. The damage tests edit index records in
// place, which works because those archives are packed with an empty key. Failures show up in
// three places: the message boxes, the archive's list of problems and the error log.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tessaroy_archive_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetMessageBoxObserver([this](const std::string& caption, const std::string& text, int32_t) {
            // Caption and text are joined with "|" so that one string comparison covers both.
            m_boxes.push_back(caption + "|" + text);
        });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it must be cleared before the fixture
        // is destroyed.
        SetMessageBoxObserver(nullptr);
        fs::remove_all(m_dir);
    }

    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "a.arc") {
        std::string path = (m_dir / name).string();
        EXPECT_TRUE(WriteFileAtomic(path, bytes.data(), bytes.size()));
        return path;
    }

    fs::path m_dir;
    std::vector<std::string> m_boxes;
};

TEST_F(ArchiveTest, RoundTripWithAndWithoutKeyCompressedAndPlain) {
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(10000);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> text = Bytes("<BG 01>\r\nこんにちは\r\n<KW>\r\n");
    std::string sjisName = Utf8ToCp932("背景01.bmp").value();
    // The name field has 32 bytes, so 31 is the longest name that leaves room for a terminator.
    const std::string longName(31, 'n');

    for (std::string key :
         {std::string(), std::string(kArchiveKey), std::string("a longer key!")}) {
        for (bool compressed : {true, false}) {
            SCOPED_TRACE(key + (compressed ? " compressed" : " plain"));
            std::vector<ArchiveEntryData> entries = {{"main.txt", text},
                                                     {"noise.bin", noise},
                                                     {sjisName, std::vector<uint8_t>(5000, 7)},
                                                     {longName, Bytes("x")}};
            // In a plain archive an empty file has stored size 0, which marks an empty slot, so it
            // could not be looked up there.
            if (compressed) entries.push_back({"empty.txt", {}});
            ArchiveWriteOptions options;
            options.key = key;
            options.compressed = compressed;
            std::string path = Write(PackArchive(entries, options));

            CArchive arc;
            arc.SetKey(key);
            ASSERT_EQ(arc.Open(path), 1);
            EXPECT_TRUE(arc.Problems().empty());
            EXPECT_EQ(arc.EntryCount(), entries.size());
            EXPECT_EQ(arc.Compressed(), compressed);
            EXPECT_EQ(arc.Entries().size(), entries.size());
            for (const auto& e : entries) {
                // Starts with a value no entry has, so the comparison below proves that GetSize
                // wrote the size.
                uint32_t size = 1234;
                EXPECT_EQ(arc.GetSize(e.name, &size), 1) << e.name;
                EXPECT_EQ(size, e.data.size());
                auto got = arc.ReadAll(e.name);
                ASSERT_TRUE(got) << e.name;
                EXPECT_EQ(*got, e.data);
            }
            // Starts non-zero to show that a failed lookup sets the size to 0.
            uint32_t size = 99;
            EXPECT_EQ(arc.GetSize("missing.txt", &size), 0);
            EXPECT_EQ(size, 0u);
            EXPECT_FALSE(arc.ReadAll("missing.txt"));

            // The wrong key scrambles every name, so nothing is found.
            CArchive wrong;
            wrong.SetKey(key.empty() ? "zz" : "");
            // Open may refuse the archive under a wrong key; if it accepts it, the lookup must
            // still fail.
            if (wrong.Open(path)) {
                EXPECT_EQ(wrong.GetSize("main.txt", &size), 0);
            }
        }
    }
    // Covers the whole test: neither missing names nor wrong keys raise a message box.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ArchiveTest, LookupFoldsAsciiCapitalsIncludingTrailBytes) {
    // "ア" is 0x83 0x41 in CP932: its trail byte is "A" and folds like one.
    const std::string katakanaA = "\x83\x41.bmp";
    std::string path = Write(PackArchive({{"bg01.bmp", Bytes("bg")}, {katakanaA, Bytes("k")}}));
    CArchive arc;
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(arc.Open(path), 1);
    uint32_t size = 0;
    EXPECT_EQ(arc.GetSize("BG01.BMP", &size), 1);
    EXPECT_EQ(arc.GetSize("Bg01.bmp", &size), 1);
    // 0x61 is 0x41 with the ASCII lower-case bit set. In CP932 the pair is another character, yet
    // it finds the entry because folding works on single bytes.
    EXPECT_EQ(arc.ReadAll("\x83\x61.BMP"), Bytes("k"));
    EXPECT_EQ(arc.ReadAll(katakanaA), Bytes("k"));
    // A trailing space counts as part of the name and is not trimmed.
    EXPECT_EQ(arc.GetSize("bg01.bmp ", &size), 0);
}

TEST_F(ArchiveTest, EmptySlotsAreNeverFoundAndLaterDuplicatesWin) {
    CArchiveWriter w;
    w.Add("dup.txt", "first");
    w.Add("slot.txt", "");  // plain: stored size 0, an empty slot
    w.Add("keep.txt", "keep");
    // Folds to the same name as the first entry and, being added later, takes its place in
    // lookups.
    w.Add("DUP.TXT", "second");
    ArchiveWriteOptions plain;
    plain.compressed = false;
    std::string path = Write(w.Build(plain));
    CArchive arc;
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(arc.Open(path), 1);
    uint32_t size = 5;
    EXPECT_EQ(arc.GetSize("slot.txt", &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(arc.ReadAll("dup.txt"), Bytes("second"));
    EXPECT_EQ(arc.ReadAll("keep.txt"), Bytes("keep"));
    // Four entries were added and two are listed: the empty slot and the first dup.txt drop out.
    EXPECT_EQ(arc.Entries().size(), 2u);
}

TEST_F(ArchiveTest, MissingFileIsReportedAtOpenAndAtRead) {
    const std::string expected =
        "Error|" + (m_dir / "none.arc").string() + "ファイルが見当たりません\n";
    CArchive arc;
    EXPECT_EQ(arc.Open((m_dir / "none.arc").string()), 0);
    EXPECT_FALSE(arc.Opened());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], expected);

    // Uses the path that was missing before, so the same expected text fits the second box.
    std::string path = Write(PackArchive({{"a.txt", Bytes("abc")}}), "none.arc");
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(arc.Open(path), 1);
    // The index is already in memory, but Read needs the file again. An archive that kept its file
    // open could still read it after this removal.
    fs::remove(path);
    uint8_t buf[3];
    EXPECT_EQ(arc.Read("a.txt", buf, sizeof buf), 0);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1], expected);
}

// An archive with a plain index whose records the test then damages.
struct Damage {
    const char* what;
    bool compressed;
    // Null in the last case, where the test cuts the file after opening it.
    std::function<void(std::vector<uint8_t>&)> apply;
    bool opens;        // the open itself succeeds
    bool victimFound;  // "victim.bin" is found by GetSize
    bool victimReads;  // and reads
};

// With an 8-byte header and 44-byte records, record 1 starts at byte 8 + 44 = 52. No key is
// applied, so this suits only archives packed with an empty key.
ArchiveIndexRecord RecordAt(const std::vector<uint8_t>& a, size_t i) {
    return DecodeIndexRecord(a.data() + kArchiveHeaderSize + i * kArchiveIndexEntrySize);
}
void PutRecord(std::vector<uint8_t>& a, size_t i, const ArchiveIndexRecord& r) {
    EncodeIndexRecord(r, a.data() + kArchiveHeaderSize + i * kArchiveIndexEntrySize);
}
// Wraps a change to record 1, which is victim.bin in the archive packed below. The record is
// decoded, handed to f together with the archive bytes, and encoded back into its place.
template <class F>
std::function<void(std::vector<uint8_t>&)> EditVictim(F f) {
    return [f](std::vector<uint8_t>& a) {
        ArchiveIndexRecord r = RecordAt(a, 1);
        f(r, a);
        PutRecord(a, 1, r);
    };
}

TEST_F(ArchiveTest, DamagedArchivesAreRefusedOrReadSafely) {
    // Three grades of damage. A broken header or index makes Open fail; an impossible record only
    // hides its own entry; a bad stream or a later cut shows when the entry is read. Claiming 4100
    // bytes for the 4000-byte payload is still possible at lookup and fails on reading, while a
    // claim of 0x7FFFFFFF is turned down at once.
    const std::vector<Damage> cases = {
        {"huge entry count", true, [](auto& a) { a[0] = a[1] = a[2] = a[3] = 0xFF; }, false, false,
         false},
        {"index shorter than the count", true,
         [](auto& a) {
             // Keeps the header, two whole records and 10 bytes of the third, while the count says
             // 3.
             a.resize(8 + 44 * 2 + 10);
             a[0] = 3;
         },
         false, false, false},
        {"file shorter than the header", true, [](auto& a) { a.resize(5); }, false, false, false},
        {"offset past the end", true,
         EditVictim([](auto& r, auto& a) { r.offset = static_cast<uint32_t>(a.size()); }), true,
         false, false},
        {"offset + stored wraps 32 bits", true, EditVictim([](auto& r, auto&) {
             // 0xFFFFFFF0 + 0x20 is 0x100000010, which 32 bits cut to 0x10. A range check done in
             // 32 bits would take that for a place inside the file.
             r.offset = 0xFFFFFFF0u;
             r.storedSize = 0x20;
         }),
         true, false, false},
        {"stored size past the end", false, EditVictim([](auto& r, auto& a) {
             // A stored size equal to the whole file must run past the end, as the data starts
             // behind the index. The decoded size is set to match, so that a mismatch of the two
             // sizes is not the reason for the refusal.
             r.storedSize = static_cast<uint32_t>(a.size());
             r.decodedSize = r.storedSize;
         }),
         true, false, false},
        {"plain stored larger than decoded", false,
         EditVictim([](auto& r, auto&) { r.decodedSize = r.storedSize - 1; }), true, false, false},
        {"plain stored smaller than decoded", false,
         EditVictim([](auto& r, auto&) { r.decodedSize = r.storedSize + 1; }), true, false, false},
        {"decoded size beyond what the stream can give", true,
         EditVictim([](auto& r, auto&) { r.decodedSize = 0x7FFFFFFF; }), true, false, false},
        {"truncated stream", true,
         EditVictim([](auto& r, auto&) { r.decodedSize = r.decodedSize + 100; }), true, true,
         false},
        {"file cut inside the last entry after the index was read", false, nullptr, true, true,
         false},
    };
    std::vector<uint8_t> payload(4000);
    // The square divided by 8, cut to its low byte: i = 100 gives 1250, stored as 226.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * i >> 3);

    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriteOptions options;
        options.key = "";
        options.compressed = c.compressed;
        // The victim sits between two good entries, so the checks at the end show that damage
        // spreads neither way.
        std::vector<uint8_t> a = PackArchive(
            {{"good.txt", Bytes("good")}, {"victim.bin", payload}, {"last.txt", Bytes("last")}},
            options);
        if (c.apply) c.apply(a);
        std::string path = Write(a);

        CArchive arc;
        ASSERT_EQ(arc.Open(path), c.opens ? 1 : 0);
        EXPECT_EQ(arc.Opened(), c.opens);
        if (!c.opens) {
            // A refused open leaves a message in the error log that names the archive's path.
            EXPECT_NE(ErrorLog().LastMessage().find(path), std::string::npos);
            continue;
        }
        if (!c.apply) {  // the file changes after the open
            // The entry is stored plain, so losing two bytes leaves half of "last"; good.txt lies
            // before the cut and still reads.
            fs::resize_file(path, a.size() - 2);
            EXPECT_FALSE(arc.ReadAll("last.txt"));
            EXPECT_EQ(arc.ReadAll("good.txt"), Bytes("good"));
            continue;
        }
        uint32_t size = 0;
        EXPECT_EQ(arc.GetSize("victim.bin", &size) == 1, c.victimFound);
        if (!c.victimFound) {
            // One damaged record gives exactly one problem, which names both the archive and the
            // entry.
            ASSERT_EQ(arc.Problems().size(), 1u);
            EXPECT_NE(arc.Problems()[0].find(path), std::string::npos);
            EXPECT_NE(arc.Problems()[0].find("victim.bin"), std::string::npos);
        }
        auto got = arc.ReadAll("victim.bin");
        EXPECT_EQ(got.has_value(), c.victimReads);
        // Here the lookup succeeds and the read fails, so the entry's name is expected in the
        // error log.
        if (c.victimFound && !c.victimReads) {
            EXPECT_NE(ErrorLog().LastMessage().find("victim.bin"), std::string::npos);
        }
        // The other entries are untouched.
        EXPECT_EQ(arc.ReadAll("good.txt"), Bytes("good"));
        EXPECT_EQ(arc.ReadAll("last.txt"), Bytes("last"));
    }
}

TEST_F(ArchiveTest, NameWithoutTerminatorTakesAll32Bytes) {
    std::vector<uint8_t> a = PackArchive({{"short", Bytes("data")}}, {"", false});
    ArchiveIndexRecord r = RecordAt(a, 0);
    // Overwrites the terminator too, leaving a name that fills its field completely.
    for (auto& c : r.name) c = 'Q';
    PutRecord(a, 0, r);
    std::string path = Write(a);
    CArchive arc;
    ASSERT_EQ(arc.Open(path), 1);
    EXPECT_EQ(arc.ReadAll(std::string(32, 'q')), Bytes("data"));
    uint32_t size;
    // One byte short of the stored name: a matching beginning is not enough.
    EXPECT_EQ(arc.GetSize(std::string(31, 'q'), &size), 0);
    // Names longer than any stored one are simply not found.
    EXPECT_EQ(arc.GetSize(std::string(300, 'q'), &size), 0);
}

TEST_F(ArchiveTest, ReadRefusesADestinationSmallerThanTheEntry) {
    std::string path = Write(PackArchive({{"a.txt", Bytes("abcdef")}}));
    CArchive arc;
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(arc.Open(path), 1);
    // One byte less than the entry's six; Read must return 0 and not a shortened result.
    std::vector<uint8_t> small(5);
    EXPECT_EQ(arc.Read("a.txt", small.data(), small.size()), 0);
}

TEST_F(ArchiveTest, ReopeningReplacesTheIndex) {
    std::string p1 = Write(PackArchive({{"one.txt", Bytes("1")}}), "1.arc");
    std::string p2 = Write(PackArchive({{"two.txt", Bytes("2")}}), "2.arc");
    CArchive arc;
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(arc.Open(p1), 1);
    ASSERT_EQ(arc.Open(p2), 1);
    uint32_t size;
    // The second Open drops the first archive's names and does not add to them.
    EXPECT_EQ(arc.GetSize("one.txt", &size), 0);
    EXPECT_EQ(arc.ReadAll("two.txt"), Bytes("2"));
    EXPECT_EQ(arc.Path(), p2);
}

}  // namespace
