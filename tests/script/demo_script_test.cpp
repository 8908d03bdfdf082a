// The demo game's scripts and tables read as the game reads them: every table loads, every
// command is known and well formed, every jump finds its label, and the story runs to its end
// without a message for its makers.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/command_table.h"
#include "script_test_fixture.h"

using namespace tessaroy;

namespace {

namespace fs = std::filesystem;

class DemoScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        for (const auto& e :
             fs::directory_iterator(fs::path(TESSAROY_SOURCE_DIR) / "demo" / "script")) {
            std::string name = e.path().filename().string();
            if (name == "README.md") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            source.Add(name, GameBytes(text.str()));
            if (e.path().extension() == ".txt") scripts.push_back(name);
        }
        ASSERT_TRUE(data.LoadDataTables());
        ASSERT_TRUE(data.LoadSpeakerTable());
        SetSystemDefaults(data.System(), 0, &data.Speakers());
    }
    std::vector<std::string> scripts;
};

TEST_F(DemoScriptTest, TablesLoadCleanly) {
    data.LoadCharacterTables();
    EXPECT_EQ(data.Characters().FindBase("ch01", "front"), "ch01.bmp");
    EXPECT_TRUE(data.Characters().FindPart("ch01", "front", "smile"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(DataErrorCount(), 0) << LastDataError();
    EXPECT_GT(data.Vars().Count(), 0);
    EXPECT_GE(data.Tables().FindIcon("star"), 0);
}

TEST_F(DemoScriptTest, EveryCommandIsKnownAndEveryLabelExists) {
    ASSERT_FALSE(scripts.empty());
    for (const std::string& name : scripts) {
        SCOPED_TRACE(name);
        ASSERT_EQ(data.LoadScript(name), 1);
        const CScriptText& t = data.Script();
        for (size_t i = 0; i < t.StatementCount(); ++i) {
            const std::string& st = t.Statement(i);
            if (st.empty() || st[0] != '<') continue;
            // Parse without running: tokenise and look the name up.
            CScriptData probe;
            probe.ParseCommand(st.data(), st.size());
            EXPECT_FALSE(probe.CanonicalName().empty()) << "line " << t.Line(i) << ": " << st;
            std::string_view cmd = probe.CanonicalName();
            if (cmd == "If" || cmd == "Jump" || cmd == "JumpR" || cmd == "SltAdd") {
                std::string target =
                    cmd == "SltAdd" ? std::string(probe.Arg(1)) : std::string(probe.Arg(0));
                CScriptText other;
                std::string file = (cmd == "Jump" || cmd == "JumpR") && !probe.Arg(1).empty()
                                       ? std::string(probe.Arg(1))
                                       : name;
                auto bytes = source.ReadEntry(file);
                ASSERT_TRUE(bytes.has_value()) << file;
                other.Split(std::string(bytes->begin(), bytes->end()), file);
                EXPECT_GE(other.FindLabel(target), 0) << "line " << t.Line(i) << ": " << st;
            }
        }
    }
}

TEST_F(DemoScriptTest, StoryRunsToItsEnd) {
    ResetDataErrors();
    ASSERT_EQ(data.LoadScript("main.txt"), 1);
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) ended = data.ClassifyStatement() == StepResult::kEnd;
    EXPECT_TRUE(ended);
    EXPECT_EQ(DataErrorCount(), 0) << LastDataError();
    EXPECT_EQ(data.Vars().GetVar("G_seen_intro"), 1);
    EXPECT_EQ(data.Vars().GetVar("visits"), 1);
    EXPECT_EQ(data.State().jumpDepth, 0u);
}

}  // namespace
