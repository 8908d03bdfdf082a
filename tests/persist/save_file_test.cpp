// Save files: the stored form and its scramble, saving and loading the running story, every
// kind of damaged file, a failed write, slot information edits, names and thumbnails.
#include "persist/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/sjis.h"
#include "persist/read_flags.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// Each test starts with a story partway through main.txt and a filled header, both ready to pass
// to SaveGame. Message boxes are collected in `boxes`, so a test can also check that none
// appeared.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        // The observer holds `this`, so TearDown has to remove it before the fixture is destroyed.
        SetMessageBoxObserver([this](const std::string& caption, const std::string& text, int32_t) {
            boxes.push_back(caption + "|" + text);
        });
        base = temp.Path() + "/";
        source.Add("main.txt", "text<KW>more<KW>#");
        source.Add("other.txt", "x<KW>#");
        data.SetScriptSource(&source);
        data.Vars().Declare("flag", 0, 0, 100);
        // The round trip expects this variable to keep its running value through a load, while
        // "flag" goes back to the saved one.
        data.Vars().Declare("G_seen", 0, 0, 100);
        ASSERT_EQ(data.LoadScript("main.txt"), 1);
        // Off the start of the script, so a load that dropped the position would be noticed.
        data.State().position = 2;
        CopyField(data.State().sceneTitle, "Scene");
        data.Vars().SetVar("flag", 7);
        data.Vars().SetVar("G_seen", 1);
        header = std::make_unique<SaveHeader>();
        // Zeroes every byte, any padding included, because headers are later compared with memcmp.
        std::memset(header.get(), 0, sizeof *header);
        std::tm t{};
        // `tm` counts years from 1900 and months from 0, so 126 and 11 give 2026/12.
        t.tm_year = 126;
        t.tm_mon = 11;
        t.tm_mday = 18;
        t.tm_hour = 9;
        t.tm_min = 5;
        FillSlotInfo(header->info, t, FieldText(data.State().sceneTitle), "note", 0xB4DCDC, 0);
        // The values wrap at 256 and repeat only after 256 bytes, so a picture stored a few bytes
        // out of place would not compare equal.
        for (size_t i = 0; i < kThumbnailBytes; ++i) header->thumbnail[i] = uint8_t(i * 7);
    }
    void TearDown() override { SetMessageBoxObserver(nullptr); }

    // A missing file gives an empty vector, so a test fails on its comparison instead of throwing.
    std::vector<uint8_t> FileOf(int32_t slot) const {
        return ReadWholeFile(SaveFilePath(base, slot)).value_or(std::vector<uint8_t>());
    }
    // Puts bytes in a slot without going through SaveGame, so it makes the save folder itself.
    void WriteRaw(int32_t slot, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(temp.Path() + "/save");
        ASSERT_TRUE(WriteFileAtomic(SaveFilePath(base, slot), bytes.data(), bytes.size()));
    }
    // The encoded form lets a test compare the whole story record at once, not field by field.
    std::vector<uint8_t> StateBytes() { return EncodeScriptState(data.State()); }

    testsupport::TempDir temp;
    std::string base;
    CMemoryEntrySource source;
    CScriptData data;
    std::unique_ptr<SaveHeader> header;
    std::vector<std::string> boxes;
};

TEST_F(SaveFileTest, SlotInfoFields) {
    const SlotInfo& s = header->info;
    EXPECT_EQ(s.year, 2026);
    EXPECT_STREQ(s.dateText, "2026/12/18/09:05");
    EXPECT_STREQ(s.scenarioName, "Scene");
    EXPECT_STREQ(s.comment, "note");
    EXPECT_EQ(s.colour, 0xB4DCDCu);
}

// Saves, changes the script and both variables, then loads, so each value checked afterwards
// differs from what it was just before the load.
TEST_F(SaveFileTest, SaveAndLoadRoundTrip) {
    CReadFlags flags;
    ASSERT_TRUE(SaveGame(3, *header, data, &flags, base, nullptr));
    std::vector<uint8_t> file = FileOf(3);
    ASSERT_EQ(file.size(), 180260u);
    // The header is plain.
    EXPECT_EQ(std::memcmp(file.data(), header.get(), kSaveHeaderSize), 0);
    // Taken before the story moves on; it is what the load must reproduce byte for byte.
    std::vector<uint8_t> saved = StateBytes();

    // The story moves on; a load brings it back, except for the global variable.
    ASSERT_EQ(data.LoadScript("other.txt"), 1);
    data.Vars().SetVar("flag", 50);
    data.Vars().SetVar("G_seen", 9);
    std::string error;
    ASSERT_EQ(LoadGame(3, data, &flags, base, &error), LoadGameResult::kLoaded) << error;
    EXPECT_EQ(StateBytes(), saved);
    EXPECT_EQ(data.ScriptName(), "main.txt");
    EXPECT_EQ(data.State().position, 2u);
    EXPECT_EQ(data.CurrentKwOrdinal(), 1);
    EXPECT_EQ(data.Vars().GetVar("flag"), 7);
    EXPECT_EQ(data.Vars().GetVar("G_seen"), 9);
    EXPECT_TRUE(flags.PageWasRead());

    SaveHeader back;
    // Decoding takes the bytes of the whole file, and the comparison covers the thumbnail as well
    // as the slot information.
    ASSERT_TRUE(DecodeSaveHeader(file, back, &error));
    EXPECT_EQ(std::memcmp(&back, header.get(), sizeof back), 0);
    EXPECT_TRUE(boxes.empty());
}

// Byte i has key byte i % 8 added to it, and K[j] grows by j + 1 from one pass of eight to the
// next. With 0x33 throughout, body[0] is 0x33 + 0x41 = 0x74, body[8] is 0x75 and body[15] is 0x33
// + 0x48 + 8 = 0x83.
TEST_F(SaveFileTest, ScrambleEvolvesItsKey) {
    std::vector<uint8_t> body(40, 0x33);
    ScrambleSaveBody(body.data(), body.size(), "ABCDEFGH");
    EXPECT_EQ(body[0], uint8_t(0x33 + 'A'));
    EXPECT_EQ(body[8], uint8_t(0x33 + 'A' + 1));   // K[0] grew by 1
    EXPECT_EQ(body[15], uint8_t(0x33 + 'H' + 8));  // K[7] grew by 8
    EXPECT_NE(body[0], body[8]);
    // The reverse has to start from the same first key and repeat the same growth; the 40 bytes
    // cover five passes.
    UnscrambleSaveBody(body.data(), body.size(), "ABCDEFGH");
    EXPECT_EQ(body, std::vector<uint8_t>(40, 0x33));
}

// Whatever is wrong with a file, a load that does not succeed must leave script, position and
// variables as they were.
TEST_F(SaveFileTest, DamagedFilesAreRefusedAndLeaveTheStory) {
    ASSERT_TRUE(SaveGame(1, *header, data, nullptr, base, nullptr));
    const std::vector<uint8_t> good = FileOf(1);
    auto withBody = [&](size_t stateOffset, uint32_t value) {
        // Changes one field of the story record under the scramble.
        std::vector<uint8_t> plain(good.begin() + kSaveHeaderSize, good.end());
        // The body is opened, changed in four bytes and scrambled again with the same key, so the
        // file is well formed apart from that field. The offsets are those of ScriptState, which
        // stands at the very start of the body.
        UnscrambleSaveBody(plain.data(), plain.size());
        std::memcpy(plain.data() + stateOffset, &value, 4);
        ScrambleSaveBody(plain.data(), plain.size());
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + kSaveHeaderSize, plain.data(), plain.size());
        return b;
    };
    // The header is stored plain, so a value can be written straight into the file bytes.
    auto withHeader = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> otherKey = good;
    UnscrambleSaveBody(otherKey.data() + kSaveHeaderSize, kSaveBodySize);
    // Length and header stay right; only the body decodes to nonsense, so the refusal must come
    // from checking the decoded record.
    ScrambleSaveBody(otherKey.data() + kSaveHeaderSize, kSaveBodySize, "otherkey");
    // Stored low byte first, the number is the letters g, o, n, e. They replace the first four of
    // the script name, so "main.txt" becomes "gone.txt", which the source does not have.
    std::vector<uint8_t> missingScript = withBody(0, 0x656E6F67);  // "gone"

    // kDamaged stands for a file whose size or fields are invalid; kRefused for a sound record
    // that does not fit the scripts at hand, such as position 99 in a short script.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        LoadGameResult result;
    } cases[] = {
        {"empty", {}, LoadGameResult::kDamaged},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + kSaveHeaderSize),
         LoadGameResult::kDamaged},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1),
         LoadGameResult::kDamaged},
        {"one byte long", longer, LoadGameResult::kDamaged},
        {"empty record", withHeader(0, 0), LoadGameResult::kDamaged},
        {"month 13", withHeader(4, 13), LoadGameResult::kDamaged},
        {"importance 5", withHeader(356, 5), LoadGameResult::kDamaged},
        {"window out of range", withBody(offsetof(ScriptState, currentWindow), 7),
         LoadGameResult::kDamaged},
        {"stack too deep", withBody(offsetof(ScriptState, jumpDepth), 1000),
         LoadGameResult::kDamaged},
        {"another key", otherKey, LoadGameResult::kDamaged},
        {"script not in the game", missingScript, LoadGameResult::kRefused},
        {"position past the script", withBody(offsetof(ScriptState, position), 99),
         LoadGameResult::kRefused},
    };
    // The running story differs from the saved one in script and variable, so even a partly
    // applied load would show.
    ASSERT_EQ(data.LoadScript("other.txt"), 1);
    data.Vars().SetVar("flag", 50);
    const std::vector<uint8_t> running = StateBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(2, c.bytes);
        std::string error;
        EXPECT_EQ(LoadGame(2, data, nullptr, base, &error), c.result);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(StateBytes(), running);
        EXPECT_EQ(data.ScriptName(), "other.txt");
        EXPECT_EQ(data.Vars().GetVar("flag"), 50);
    }
    std::string error;
    // A slot without a file has its own result, apart from the damaged ones.
    EXPECT_EQ(LoadGame(77, data, nullptr, base, &error), LoadGameResult::kNoFile);
    // The good file still loads.
    EXPECT_EQ(LoadGame(1, data, nullptr, base, &error), LoadGameResult::kLoaded) << error;
}

TEST_F(SaveFileTest, FailedWriteKeepsTheOldSave) {
    ASSERT_TRUE(SaveGame(4, *header, data, nullptr, base, nullptr));
    const std::vector<uint8_t> old = FileOf(4);
    // Makes the new save differ from the old one, so the file comparison below can tell which of
    // them is on disk.
    data.Vars().SetVar("flag", 99);
    // A file-size limit below a save's size makes the write itself fail half-way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be put back
    // without special rights. 4096 bytes is far below the 180260 of a save.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = SaveGame(4, *header, data, nullptr, base, nullptr);
    // Limit and handler are restored before any check, so a failing EXPECT cannot leave them in
    // force for later tests or cut off their output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(FileOf(4), old);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR|保存に失敗しました");
    // No temporary is left behind.
    size_t files = 0;
    // Counts everything in the folder; the one entry expected is the old save of slot 4.
    for (auto& e : std::filesystem::directory_iterator(temp.Path() + "/save")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(SaveFileTest, SlotInfoEditsKeepTheBody) {
    ASSERT_TRUE(SaveGame(5, *header, data, nullptr, base, nullptr));
    const std::vector<uint8_t> before = FileOf(5);
    // Only three fields are filled and the date stays blank. The saved date is expected to
    // survive, so WriteSlotInfo must take over just the comment, colour and importance.
    SlotInfo edit{};
    CopyField(edit.comment, "new comment");
    edit.colour = 0x123456;
    edit.importance = 1;
    ASSERT_TRUE(WriteSlotInfo(5, edit, base));
    std::vector<uint8_t> after = FileOf(5);
    ASSERT_EQ(after.size(), before.size());
    // The slot information takes up the first 360 bytes; the thumbnail and the scrambled body
    // after it must not change by a single byte.
    EXPECT_TRUE(std::equal(before.begin() + 360, before.end(), after.begin() + 360));
    std::optional<SaveHeader> h = ReadSaveHeader(5, base);
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->info.comment, "new comment");
    EXPECT_EQ(h->info.colour, 0x123456u);
    EXPECT_EQ(h->info.importance, 1);
    EXPECT_STREQ(h->info.dateText, "2026/12/18/09:05");

    // A short file is not written to.
    std::vector<uint8_t> cut(before.begin(), before.begin() + 1000);
    WriteRaw(6, cut);
    // Refused before anything is written: the cut file keeps its bytes, and a missing one is not
    // created.
    EXPECT_FALSE(WriteSlotInfo(6, edit, base));
    EXPECT_EQ(FileOf(6), cut);
    EXPECT_FALSE(WriteSlotInfo(8, edit, base));
    EXPECT_FALSE(SaveFileExists(8, base));
}

// Accepted names are "File", digits and ".sav" in either case, with leading zeros allowed and 1023
// as the highest slot. The eleven-digit name does not fit in 32 bits and must give -1, not wrap
// round to some valid slot.
TEST_F(SaveFileTest, SlotNumbersFromFileNames) {
    struct Case {
        const char* name;
        int32_t slot;
    } cases[] = {
        {"File1.sav", 1},
        {"file12.SAV", 12},
        {"File0100.sav", 100},
        {"File1023.sav", 1023},
        {"File1024.sav", -1},
        {"File5000.sav", -1},
        {"File-1.sav", -1},
        {"File.sav", -1},
        {"File1x.sav", -1},
        {"Save1.sav", -1},
        {"File1.sav.tmp", -1},
        {"File 1.sav", -1},
        {"File99999999999.sav", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotFromFileName(c.name), c.slot) << c.name;

    // Slot 12 is written before slot 2, and its name also sorts first as text, so the expected {2,
    // 12} shows that the list is ordered by number.
    ASSERT_TRUE(SaveGame(12, *header, data, nullptr, base, nullptr));
    ASSERT_TRUE(SaveGame(2, *header, data, nullptr, base, nullptr));
    WriteRaw(5000, {1});  // out of range: not listed
    std::filesystem::create_directories(temp.Path() + "/save/File7.sav");  // a folder
    EXPECT_EQ(ListSaveSlots(base), (std::vector<int32_t>{2, 12}));
}

// The picture is brought to 640 x 480 and averaged in blocks of 5 x 5, which gives 128 x 96 pixels
// of three bytes, or 384 bytes a row.
TEST_F(SaveFileTest, ThumbnailAveragesBlocksBottomUp) {
    // 800 x 600: the top half red, the bottom half blue, one column of green at x = 0.
    std::vector<uint32_t> pixels(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            pixels[size_t(y) * 800 + x] = x == 0 ? 0x00FF00 : y < 300 ? 0xFF0000 : 0x0000FF;
    PixelView view{reinterpret_cast<uint8_t*>(pixels.data()), 800, 600, 800 * 4, kPixelFormat8888};
    auto thumb = std::make_unique<uint8_t[]>(kThumbnailBytes);
    // MakeThumbnail takes an array of exact size by reference, so the heap buffer is viewed as
    // one; `thumb` still owns the memory.
    uint8_t(&out)[kThumbnailBytes] = *reinterpret_cast<uint8_t(*)[kThumbnailBytes]>(thumb.get());
    MakeThumbnail(view, out);
    auto px = [&](int x, int rowFromTop) {
        // The bottom row is stored first, so the top row, 0, starts at byte 95 * 384 = 36480.
        const uint8_t* p = out + size_t(95 - rowFromTop) * 384 + size_t(x) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};  // blue, green, red
    };
    EXPECT_EQ(px(5, 0), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(px(5, 95), (std::array<int, 3>{255, 0, 0}));
    // Stretched to 640 wide, the green column is one of the first block's five columns.
    EXPECT_EQ(px(0, 0), (std::array<int, 3>{0, 255 / 5, 255 * 4 / 5}));
}

TEST_F(SaveFileTest, PageCommentKeepsCharactersWhole) {
    auto page = std::make_unique<MessagePage>();
    ClearPage(*page);
    // Appends one character at cellCount. The four bytes are cleared first so that a shorter
    // character is followed by zeros.
    auto put = [&](const std::string& ch) {
        std::memset(page->cells[page->cellCount].ch, 0, 4);
        std::memcpy(page->cells[page->cellCount].ch, ch.data(), ch.size());
        ++page->cellCount;
    };
    put("a");
    put("\n");
    put("b");
    // A line break cell becomes two characters, CR and LF, so the text can be longer than the
    // number of cells.
    EXPECT_EQ(PageCommentText(*page), "a\r\nb");
    ClearPage(*page);
    put("x");
    // 0x82 0xA0 is one two-byte CP932 character, so the page holds 401 bytes of text, well over
    // the limit.
    for (int i = 0; i < 200; ++i) put("\x82\xa0");
    std::string text = PageCommentText(*page);
    EXPECT_EQ(text.size(), 259u);  // 1 + 129 two-byte characters; the 130th would split
    // The last two bytes are a complete character, so the cut did not leave half of one at the
    // end.
    EXPECT_EQ(text.substr(257), "\x82\xa0");
}

}  // namespace
