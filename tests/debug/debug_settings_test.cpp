// The debug settings file: its four lines read byte for byte, the default file written when it
// is missing, and any bytes giving some settings.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/app_text.h"
#include "debug/debug_settings.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

const std::string kLoose = Sjis("スクリプト読込み：ファイル");
const std::string kArchive = Sjis("スクリプト読込み：アーカイブ");
const std::string kWindowOn = Sjis("デバッグウィンドウ：表示");
const std::string kWaitOn = Sjis("命令単位KW：オン");
const std::string kWaitOff = Sjis("命令単位KW：オフ");

TEST(DebugSettings, EachLineIsComparedWholeAndByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t loose, window, wait;
        std::string folder;
    };
    const Case cases[] = {
        {"all on", kLoose + "\r\nC:\\dev\\\r\n" + kWindowOn + "\r\n" + kWaitOn + "\r\n", 1, 1, 1,
         "C:\\dev\\"},
        {"second choices",
         kArchive + "\r\nx\r\n" + Sjis("デバッグウィンドウ：非表示") + "\r\n" + kWaitOff + "\r\n",
         0, 0, 0, "x"},
        // A trailing blank is another text: the archive.
        {"trailing blank", kLoose + " \r\nd\r\n" + kWindowOn + "\r\n" + kWaitOn + "\r\n", 0, 1, 1,
         "d"},
        {"LF only, no last line end", kLoose + "\nd\n" + kWindowOn + "\n" + kWaitOn, 1, 1, 1, "d"},
        // A lone CR ends a line without taking the next line's first byte.
        {"CR only", kLoose + "\rd\r" + kWindowOn + "\r" + kWaitOn + "\r", 1, 1, 1, "d"},
        {"two lines", kLoose + "\r\nfolder\r\n", 1, 0, 0, "folder"},
        {"empty", "", 0, 0, 0, ""},
        {"NUL ends the field",
         kLoose + std::string("\0junk", 5) + "\r\nab" + std::string("\0cd", 3) + "\r\n", 1, 0, 0,
         "ab"},
    };
    for (const Case& c : cases) {
        DebugSettings s = ParseDebugSettings(c.bytes);
        EXPECT_EQ(s.looseFiles, c.loose) << c.what;
        EXPECT_EQ(s.debugWindow, c.window) << c.what;
        EXPECT_EQ(s.perCommandWait, c.wait) << c.what;
        EXPECT_EQ(s.folder, c.folder) << c.what;
    }
}

TEST(DebugSettings, ALongFolderLineIsCutBetweenCharacters) {
    // 258 ASCII bytes, then a two-byte character that would end at byte 260.
    std::string folder(258, 'a');
    folder += Sjis("開") + "tail";
    DebugSettings s = ParseDebugSettings(kLoose + "\r\n" + folder + "\r\n" + kWindowOn + "\r\n");
    EXPECT_EQ(s.folder, std::string(258, 'a'));
    // The rest of the long line is skipped: the next line is still the third.
    EXPECT_EQ(s.debugWindow, 1u);
}

TEST(DebugSettings, AnyBytesGiveSomeSettings) {
    std::mt19937 rng(13);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(rng() % 700, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng() % 4 == 0 ? "\r\n\x82\0"[rng() % 4] : rng());
        DebugSettings s = ParseDebugSettings(bytes);
        EXPECT_LE(s.folder.size(), DebugSettings::kFolderMax);
        EXPECT_LE(s.looseFiles, 1u);
    }
}

TEST(DebugSettings, AMissingFileIsWrittenWithTheDefaultsAndReadBack) {
    testsupport::TempDir dir;
    const std::string install = dir.Path() + "\\";
    DebugSettings s = ReadDebugSettings(install);
    EXPECT_EQ(s.looseFiles, 0u);
    EXPECT_EQ(s.perCommandWait, 0u);
    EXPECT_EQ(s.debugWindow, 1u);
    const std::string folder = install + Sjis("開発環境") + "\\";
    EXPECT_EQ(s.folder, folder);
    EXPECT_EQ(testsupport::ReadFile(dir.File("debugdata/debug.ini")),
              kArchive + "\r\n" + folder + "\r\n" + kWindowOn + "\r\n" + kWaitOff + "\r\n");

    // The developer's file is read as it stands, found whatever the case of its names.
    dir.Write("DebugData/DEBUG.INI", kLoose + "\r\nmine\\\r\n" + kWindowOn + "\r\n" + kWaitOn);
    ASSERT_TRUE(RemoveFile(dir.File("debugdata/debug.ini")));
    ASSERT_TRUE(RemoveFile(dir.File("debugdata")));
    s = ReadDebugSettings(install);
    EXPECT_EQ(s.looseFiles, 1u);
    EXPECT_EQ(s.perCommandWait, 1u);
    EXPECT_EQ(s.folder, "mine\\");
    // A relative folder lies under the install folder.
    EXPECT_EQ(LooseFilesFolder(s, install), install + "mine\\");
    EXPECT_EQ(LooseFilesFolder(DebugSettings{}, install), install);
    s.folder = "/abs/dev";
    EXPECT_EQ(LooseFilesFolder(s, install), "/abs/dev\\");
}

TEST(DebugSettings, AFileThatCannotBeWrittenOrReadLeavesTheDefaultsInMemory) {
    testsupport::TempDir dir;
    // "debugdata" is a file: neither the folder nor the settings file can be made.
    dir.Write("debugdata", "not a folder");
    DebugSettings s = ReadDebugSettings(dir.Path() + "\\");
    EXPECT_EQ(s.debugWindow, 1u);
    EXPECT_EQ(s.looseFiles, 0u);
    EXPECT_EQ(testsupport::ReadFile(dir.File("debugdata")), "not a folder");

    // A settings file that is a folder is not replaced.
    testsupport::TempDir other;
    ASSERT_TRUE(MakeDirectories(other.File("debugdata/debug.ini")));
    s = ReadDebugSettings(other.Path() + "\\");
    EXPECT_EQ(s.debugWindow, 1u);
    EXPECT_TRUE(FileExists(other.File("debugdata/debug.ini")));
}

}  // namespace
