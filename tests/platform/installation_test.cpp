// The installation file: the values it needs, the install path's default, archive paths, and
// the install command.
#include "platform/installation.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// Writes installation files into a temporary directory and checks what ReadInstallation and
// InstallGame make of them. The inputs derive from this one complete text: Without cuts a line
// out, and a line put in front overrides the later one of the same name. Engine paths are CP932
// text in which the folder ends in a backslash and a relative archive name is appended to it,
// while an absolute name is kept.
const char* const kComplete =
    "INSTALL_PATH=/games/"
    "t\nPICT_ARC=pict.arc\nSCRIPT_ARC=script.arc\nBGM_ARC=bgm.arc\nVOICE_ARC=voice.arc\n"
    "VOICE2_ARC=voice2.arc\nSE_ARC=/abs/se.arc\nINSTALL_TYPE=2\n";

// Removes the line from its name through its newline, so "BGM_ARC" takes out "BGM_ARC=bgm.arc"
// whole. The name must be in the text: otherwise the position is npos and erase throws.
std::string Without(const std::string& name) {
    std::string text = kComplete;
    size_t at = text.find(name + "=");
    size_t nl = text.find('\n', at);
    return text.erase(at, nl - at + 1);
}

TEST(Installation, ACompleteFileGivesEnginePaths) {
    testsupport::TempDir dir;
    auto inst = ReadInstallation(dir.Write("i.ini", kComplete));
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->installPath, "/games/t\\");
    EXPECT_EQ(inst->pictArc, "/games/t\\pict.arc");
    EXPECT_EQ(inst->voice2Arc, "/games/t\\voice2.arc");
    EXPECT_EQ(inst->seArc, "/abs/se.arc");
    EXPECT_EQ(inst->installType, 2u);
}

TEST(Installation, AnyMissingOrBadValueMeansNotInstalled) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ReadInstallation(dir.File("absent.ini")));
    for (const char* name : {"PICT_ARC", "SCRIPT_ARC", "BGM_ARC", "VOICE_ARC", "VOICE2_ARC",
                             "SE_ARC", "INSTALL_TYPE"}) {
        std::string why;
        EXPECT_FALSE(ReadInstallation(dir.Write("i.ini", Without(name)), &why)) << name;
        EXPECT_NE(why.find(name), std::string::npos) << why;
    }
    // 4294967296 is 2^32, one more than a 32-bit unsigned value holds, and -1 must not wrap round
    // to a large type. An empty archive name counts as missing.
    for (const char* bad :
         {"INSTALL_TYPE=two", "INSTALL_TYPE=-1", "INSTALL_TYPE=4294967296", "SE_ARC="}) {
        std::string text = std::string(bad) + "\n" + kComplete;  // the first occurrence wins
        EXPECT_FALSE(ReadInstallation(dir.Write("i.ini", text))) << bad;
    }
    // A name CP932 cannot hold cannot become an engine path.
    EXPECT_FALSE(ReadInstallation(
        dir.Write("i.ini", std::string("PICT_ARC=\xF0\x9F\x98\x80.arc\n") + kComplete)));
}

TEST(Installation, WithoutInstallPathTheFilesFolderIsTheGame) {
    testsupport::TempDir dir;
    // Also covers a comment line, CRLF line ends and blanks around both name and value.
    std::string file = dir.Write("game/install.ini", "# comment\r\n  SCRIPT_ARC = script.arc \r\n" +
                                                         Without("INSTALL_PATH"));
    auto inst = ReadInstallation(file);
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->installPath, dir.Path() + "/game\\");
    EXPECT_EQ(inst->scriptArc, dir.Path() + "/game\\script.arc");
}

TEST(Installation, TheInstallCommandWritesTheUsersFileForAFolder) {
    testsupport::TempDir dir;
    dir.Write("ゲーム/install.ini", Without("INSTALL_PATH"));
    std::string target = dir.File("config/tessaroy/install.ini");
    std::string why;
    ASSERT_TRUE(InstallGame(dir.File("ゲーム") + "/", target, &why)) << why;
    auto inst = ReadInstallation(target);
    ASSERT_TRUE(inst);
    // Without an INSTALL_PATH in the written file the default would be the target's own folder, so
    // this shows that the command recorded the game's folder. The slash at the end of the argument
    // does not show in the result.
    EXPECT_EQ(Cp932ToUtf8(inst->installPath), dir.Path() + "/ゲーム\\");
    EXPECT_EQ(Cp932ToUtf8(inst->bgmArc), dir.Path() + "/ゲーム\\bgm.arc");
    // A folder whose file lacks an archive is refused, and the user's file stays as it was.
    dir.Write("broken/install.ini", Without("BGM_ARC"));
    std::string before = testsupport::ReadFile(target);
    EXPECT_FALSE(InstallGame(dir.File("broken"), target, &why));
    EXPECT_NE(why.find("BGM_ARC"), std::string::npos) << why;
    EXPECT_EQ(testsupport::ReadFile(target), before);
    EXPECT_FALSE(InstallGame(dir.File("nowhere"), target, &why));
}

}  // namespace
