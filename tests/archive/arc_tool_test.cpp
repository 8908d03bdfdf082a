// The archive tool as its users run it: exit codes, round trips through pack and extract, and
// its messages for files it cannot take.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"

using namespace tessaroy;

namespace fs = std::filesystem;

namespace {

// Runs the built command-line tool through a shell in a folder of its own and judges it by exit
// status, merged output and the files it leaves. Tests write input with Put, call Tool with paths
// relative to that folder, and compare folders as maps from relative path to file bytes. Some
// archives are made or opened with the library instead, which checks that the two agree.
struct ToolRun {
    int status;
    std::string output;  // stdout and stderr
};

class ArcToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("tessaroy_arctool_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder of the same name may remain from an earlier run.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    ToolRun Tool(const std::string& args) {
        // The arguments go to the shell unquoted by this helper, so "--key ''" reaches the tool as
        // an empty key. The redirection puts error messages into the one pipe that popen reads.
        const std::string cmd = "cd '" + m_dir.string() +
                                "' && '" TESSAROY_BINARY_DIR "/tessaroy-arc' " + args + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // Called after the pipe has been read to its end. A run that did not exit normally gives
        // -1, which matches no expected status.
        const int st = ::pclose(p);
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
    }

    void Put(const std::string& rel, const std::string& bytes) {
        fs::path p = m_dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::map<std::string, std::string> Tree(const fs::path& root) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            auto b = ReadWholeFile(e.path().string());
            // Generic form uses "/" between folders, so keys look like "sub/table.csv".
            files[fs::relative(e.path(), root).generic_string()] =
                std::string(b->begin(), b->end());
        }
        return files;
    }

    fs::path m_dir;
};

TEST_F(ArcToolTest, PackThenExtractGivesTheSameFiles) {
    std::mt19937 rng(5);
    // Random bytes hardly compress, and the fixed seed makes them the same on every run.
    std::string noise(30000, 0);
    for (char& c : noise) c = static_cast<char>(rng());
    Put("in/main.txt", "こんにちは\n<KW>\n");
    Put("in/noise.bin", noise);
    Put("in/背景01.bmp", std::string(20000, 'B') + noise.substr(0, 500));
    Put("in/sub/table.csv", "a,b\nc,d\n");
    Put("in/.hidden", "skipped");
    Put("in/README.md", "skipped too");
    // The two erased files must be missing from the archive for different reasons: pack skips
    // .hidden by itself, README.md because of --exclude.
    const auto expected = [&] {
        auto t = Tree(m_dir / "in");
        t.erase(".hidden");
        t.erase("README.md");
        return t;
    }();

    // Covers no key option, an empty key and a custom key, each compressed and plain. Verify and
    // extract get the same key option as pack, but not --plain, which they do not accept.
    for (const char* key : {"", "--key ''", "--key XyZ1"}) {
        for (const char* mode : {"", "--plain"}) {
            SCOPED_TRACE(std::string(key) + " " + mode);
            // Removing the folder makes pack create it again and keeps files of the previous round
            // from hiding a missing one.
            fs::remove_all(m_dir / "out");
            ToolRun r =
                Tool(std::string("pack ") + key + " " + mode + " --exclude README.md out/a.arc in");
            ASSERT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(Tool(std::string("verify ") + key + " out/a.arc").status, 0);
            r = Tool(std::string("extract ") + key + " out/a.arc -o out/x");
            ASSERT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(Tree(m_dir / "out/x"), expected);
        }
    }
    // The program finds the tool's entries under the default key, in any case of their names.
    CArchive arc;
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(Tool("pack out/d.arc in/main.txt in/sub").status, 0);
    ASSERT_EQ(arc.Open((m_dir / "out/d.arc").string()), 1);
    uint32_t size;
    EXPECT_EQ(arc.GetSize("MAIN.TXT", &size), 1);
    EXPECT_EQ(arc.GetSize("table.csv", &size), 1);  // a folder argument's own name is not kept

    // One named entry.
    ASSERT_EQ(Tool("extract out/d.arc Main.txt -o one").status, 0);
    // Packed as main.txt and asked for as Main.txt; table.csv must not come along.
    EXPECT_EQ(Tree(m_dir / "one").size(), 1u);
}

TEST_F(ArcToolTest, SjisConvertsTextAndNamesTheLineOfABadCharacter) {
    Put("in/main.txt", "一行目\n二行目\r\n");
    Put("in/raw.bin", "a\nb");
    ASSERT_EQ(Tool("pack --sjis s.arc in").status, 0);
    ASSERT_EQ(Tool("extract s.arc -o x").status, 0);
    auto files = Tree(m_dir / "x");
    // The bare LF becomes CR LF and the existing CR LF is not doubled, while raw.bin keeps its
    // lone LF.
    EXPECT_EQ(files["main.txt"], Utf8ToCp932("一行目\r\n二行目\r\n").value());
    EXPECT_EQ(files["raw.bin"], "a\nb");

    Put("bad/ok.csv", "fine\n");
    Put("bad/bad.txt", "one\ntwo\nthree 😀\n");
    ToolRun r = Tool("pack --sjis b.arc bad");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("bad.txt:3:7:"), std::string::npos) << r.output;
    // One bad file fails the whole pack, and no archive is left although ok.csv was fine.
    EXPECT_FALSE(fs::exists(m_dir / "b.arc"));
}

TEST_F(ArcToolTest, ExitCodesAndMessages) {
    Put("in/" + std::string(32, 'n') + ".txt", "long");
    Put("empty/e.txt", "");
    Put("dup/a/x.txt", "1");
    Put("dup2/X.TXT", "2");
    {
        CArchiveWriter w;
        w.Add("..\\evil.txt", "evil");
        w.Add("fine.txt", "fine");
        ASSERT_TRUE(w.Write((m_dir / "evil.arc").string()));
        std::vector<uint8_t> bad = w.Build();
        bad.resize(bad.size() - 1);  // cuts the last entry's data
        ASSERT_TRUE(WriteFileAtomic((m_dir / "cut.arc").string(), bad.data(), bad.size()));
    }
    // Status 2 is a wrong command line, 1 a job that failed; the message need only appear
    // somewhere in the output. The long name has 32 + 4 = 36 bytes, over the limit of 31, and
    // x.txt clashes with X.TXT because lookups ignore case.
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"--help", 0, "usage:"},
        {"", 2, "no command"},
        {"frobnicate x.arc", 2, "unknown command"},
        {"list", 2, "needs an ARCHIVE"},
        {"list --bogus a.arc", 2, "unknown option --bogus"},
        {"list --plain evil.arc", 2, "belong to pack"},
        {"pack a.arc in", 1, "at most 31 bytes"},
        {"pack --plain a.arc empty", 1, "empty/e.txt"},
        {"pack a.arc dup/a dup2", 1, "already used"},
        {"pack a.arc nothere", 1, "nothere: no such file"},
        {"list missing.arc", 1, "missing.arc: no such file"},
        {"list --key other evil.arc", 1, "is the key right"},
        {"verify cut.arc", 1, "fine.txt"},
        {"extract evil.arc -o x", 1, "not a safe file name"},
        {"extract evil.arc nothing.txt -o x", 1, "no entry \"nothing.txt\""},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    EXPECT_FALSE(fs::exists(m_dir / "a.arc"));
    EXPECT_FALSE(fs::exists(m_dir / "evil.txt"));
    // The refused name makes the run fail but does not stop it: fine.txt, which follows in the
    // archive, is still written.
    EXPECT_TRUE(fs::exists(m_dir / "x/fine.txt"));
}

}  // namespace
