// Scripts and tables read from a real script archive, as the game reads them.
#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "platform/file_system.h"
#include "script_test_fixture.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// Each test gets a freshly packed archive on disk holding two scripts and the tables, opened with
// its key and handed to the script data as its source. The source works through the archive
// object, so entrySource is declared after archive and is destroyed before it.
class ArchiveScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        path = temp.File("script.arc");
        std::vector<ArchiveEntryData> entries = {
            {"main.txt", GameBytes("<Mov r,1>\n<Jump there,sub.txt>\n#\n")},
            {"sub.txt", GameBytes("<Mov r,2>\n[there]<Add r,40>\n#\n")},
            {"num.csv", GameBytes("name,init,min,max\nr,0,0,100\n")},
            {"iconlist.csv", GameBytes("no,name,file\n1,star,star.bmp\n")},
            {"name_plate.csv", GameBytes("A,0,0\n")},
            {"bgm.csv", GameBytes("bgm01.ogg\n")},
            {"scene.csv", GameBytes("main.txt,r\n")},
            {"cg.csv", GameBytes("1,a.bmp\n")},
        };
        std::vector<uint8_t> bytes = PackArchive(entries);
        ASSERT_TRUE(WriteFileAtomic(path.string(), bytes.data(), bytes.size()));
        archive.SetKey(kArchiveKey);
        ASSERT_EQ(archive.Open(path.string()), 1);
        entrySource = std::make_unique<CArchiveEntrySource>(archive);
        data.SetScriptSource(entrySource.get());
    }

    testsupport::TempDir temp;
    std::filesystem::path path;
    CArchive archive;
    std::unique_ptr<CArchiveEntrySource> entrySource;
};

TEST_F(ArchiveScriptTest, TablesAndScripts) {
    ASSERT_TRUE(data.LoadDataTables());
    EXPECT_TRUE(boxes.empty());
    // Icon numbers count from 0, so index 0 is the row numbered 1; the heading row is not an icon.
    EXPECT_EQ(data.Tables().IconFile(0).value_or(""), "star.bmp");
    ASSERT_EQ(data.LoadScript("main.txt"), 1);
    Continue();
    // main.txt sets r to 1 and jumps to [there] in sub.txt, past its Mov r,2, and 40 is added: 41.
    // A jump to the top of the file would give 42.
    EXPECT_EQ(data.Vars().GetVar("r"), 41);
    EXPECT_EQ(data.ScriptName(), "sub.txt");
    // Archive names are found ignoring case, as on the game's file system.
    EXPECT_EQ(data.LoadScript("MAIN.TXT"), 1);
}

TEST_F(ArchiveScriptTest, UnreadableEntry) {
    ASSERT_EQ(data.LoadScript("main.txt"), 1);
    // The archive is read again for every entry: cut it after opening and the read fails.
    std::filesystem::resize_file(path, 60);
    EXPECT_EQ(data.LoadScript("sub.txt"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: スクリプトファイルが読み込めませんでした");
    EXPECT_EQ(data.ScriptName(), "main.txt");
    // A failed load leaves the running script in place: main.txt keeps its name and its three
    // statements, the Mov, the Jump and the end mark.
    EXPECT_EQ(data.Script().StatementCount(), 3u);
}

}  // namespace
