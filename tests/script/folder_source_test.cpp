// Loose scripts and tables from a folder: UTF-8 text read as the game's CP932 with CR LF, the
// game's own CP932 as it is, names found whatever their case, and no name leaves the folder.
#include <gtest/gtest.h>

#include "script/entry_source.h"
#include "support/cp932_text.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

std::string Text(const std::optional<std::vector<uint8_t>>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string("<none>");
}

TEST(FolderEntrySource, ReadsTheFolderAsTheArchiveToolPacksIt) {
    testsupport::TempDir dir;
    dir.Write("scripts/Main.txt", "「おはよう」<KW>\n#\n");
    dir.Write("scripts/game.txt", GameText("「こんばんは」\n"));  // already CP932, CR LF
    dir.Write("scripts/pic.bmp", "BM\n\xff");
    dir.Write("secret.txt", "outside");
    CFolderEntrySource source(dir.Path() + "/scripts");
    EXPECT_EQ(Text(source.ReadEntry("main.txt")), GameText("「おはよう」<KW>\n#\n"));
    EXPECT_EQ(source.EntrySize("MAIN.TXT"), GameText("「おはよう」<KW>\n#\n").size());
    EXPECT_EQ(Text(source.ReadEntry("game.txt")), GameText("「こんばんは」\n"));
    EXPECT_EQ(Text(source.ReadEntry("pic.bmp")), "BM\n\xff");  // not text: as it is
    for (const char* outside : {"../secret.txt", "..\\secret.txt", "/etc/passwd", "a:b", ""})
        EXPECT_FALSE(source.ReadEntry(outside)) << outside;
    EXPECT_FALSE(source.EntrySize("none.txt"));
    EXPECT_EQ(source.Names(), (std::vector<std::string>{"Main.txt", "game.txt", "pic.bmp"}));
}

}  // namespace
