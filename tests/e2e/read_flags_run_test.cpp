// The read flags across whole runs of the program: made at the first start, kept at shutdown,
// and a damaged file reported, kept beside and replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace {

TEST(ReadFlagsRun, MadeAtTheFirstStartAndDamagedFilesReplaced) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    const std::string install = testsupport::MakeTinyGame(dir);
    const std::string flags = dir.File("game/sys/kidoku.dat");
    const std::vector<std::string> args = {
        e2e::ProgramPath(), "--headless", "--install-file", install, "--frames", "3"};
    auto r = e2e::Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("messagebox"), std::string::npos) << r.err;
    // Nine table entries without click waits: the count and 36 bytes for each.
    ASSERT_TRUE(std::filesystem::exists(flags));
    EXPECT_EQ(std::filesystem::file_size(flags), 4u + 36u * 9u);
    const std::string good = testsupport::ReadFile(flags);

    dir.Write("game/sys/kidoku.dat", "garbage");
    r = e2e::Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("messagebox: ERROR: 既読が初期化されていません -> ok\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(testsupport::ReadFile(flags + ".bad"), "garbage");
    EXPECT_EQ(testsupport::ReadFile(flags), good);
}

}  // namespace
