// The demo game's scripts and tables read as the game reads them: every table loads, every
// command is known and well formed, every jump finds its label, and each way through the story
// reaches its ending and the title without a message for its makers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "script/command_table.h"
#include "script_test_fixture.h"

using namespace tessaroy;

namespace {

namespace fs = std::filesystem;

// The demo's folder is read into a memory source, converted to the game's encoding, and the tables
// are loaded as at the game's start. Tests then load scripts by name and step through them with
// ClassifyStatement, answering choices by jumping to their labels in place of a player. No script
// is running when a test begins.
class DemoScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        for (const auto& e :
             fs::directory_iterator(fs::path(TESSAROY_SOURCE_DIR) / "demo" / "script")) {
            std::string name = e.path().filename().string();
            // The folder's description is neither a script nor a table.
            if (name == "README.md") continue;
            // Binary, so the line ends reach GameBytes as they are in the file on every platform.
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            source.Add(name, GameBytes(text.str()));
            // Tables go into the source as well, but the list is for the test that walks through
            // each script.
            if (e.path().extension() == ".txt") scripts.push_back(name);
        }
        ASSERT_TRUE(data.LoadDataTables());
        ASSERT_TRUE(data.LoadSpeakerTable());
        // Comes after the speaker table, which it is given to set up the defaults.
        SetSystemDefaults(data.System(), 0, &data.Speakers());
    }
    std::vector<std::string> scripts;
};

TEST_F(DemoScriptTest, TablesLoadCleanly) {
    // SetUp leaves the character tables out, so they are loaded here, before the checks on
    // messages below.
    data.LoadCharacterTables();
    EXPECT_EQ(data.Characters().FindBase("ch01", "front"), "ch01.bmp");
    EXPECT_TRUE(data.Characters().FindPart("ch01", "front", "smile"));
    for (const char* ch : {"ch01", "ch02", "ch03", "ch04", "ch05"}) {
        EXPECT_TRUE(data.Characters().FindBase(ch, "front")) << ch;
        EXPECT_TRUE(data.Characters().FindPart(ch, "front", "smile")) << ch;
    }
    // These counts follow the demo's tables: a row added to or taken from the name plates or
    // scenes has to be matched here.
    EXPECT_EQ(data.Tables().NamePlateCount(), 5);
    EXPECT_EQ(data.Tables().SceneCount(), 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(DataErrorCount(), 0) << LastDataError();
    EXPECT_GT(data.Vars().Count(), 0);
    // An index is returned, and 0 is a valid one; a name that is not found gives a negative
    // number.
    EXPECT_GE(data.Tables().FindIcon("star"), 0);
}

TEST_F(DemoScriptTest, EveryCommandIsKnownAndEveryLabelExists) {
    // Without this an empty list would let the loop pass with nothing checked.
    ASSERT_FALSE(scripts.empty());
    for (const std::string& name : scripts) {
        SCOPED_TRACE(name);
        ASSERT_EQ(data.LoadScript(name), 1);
        // A reference into data, so no other script may be loaded into data while the statements
        // are gone through.
        const CScriptText& t = data.Script();
        for (size_t i = 0; i < t.StatementCount(); ++i) {
            const std::string& st = t.Statement(i);
            // Labels, spoken text and the end mark hold no command to look up.
            if (st.empty() || st[0] != '<') continue;
            // Parse without running: tokenise and look the name up.
            CScriptData probe;
            probe.ParseCommand(st.data(), st.size());
            EXPECT_FALSE(probe.CanonicalName().empty()) << "line " << t.Line(i) << ": " << st;
            std::string_view cmd = probe.CanonicalName();
            // These commands name a label. SltAdd has it as its second argument, the others as
            // their first.
            if (cmd == "If" || cmd == "Jump" || cmd == "JumpR" || cmd == "SltAdd") {
                std::string target =
                    cmd == "SltAdd" ? std::string(probe.Arg(1)) : std::string(probe.Arg(0));
                CScriptText other;
                // A jump may name another script as its second argument: <Jump there,sub.txt> is
                // looked up in sub.txt. Without one, and for If and SltAdd, the label must be in
                // the script itself.
                std::string file = (cmd == "Jump" || cmd == "JumpR") && !probe.Arg(1).empty()
                                       ? std::string(probe.Arg(1))
                                       : name;
                auto bytes = source.ReadEntry(file);
                ASSERT_TRUE(bytes.has_value()) << file;
                // The target is split on its own rather than loaded through data, which would
                // replace the script behind t.
                other.Split(std::string(bytes->begin(), bytes->end()), file);
                EXPECT_GE(other.FindLabel(target), 0) << "line " << t.Line(i) << ": " << st;
            }
        }
    }
}

// One way through the story: the start the title menu chose, the text choice and the map's
// mask choice taken, and what the ending leaves behind.
struct Walk {
    const char* what;
    int variant;  // g_3rd_play
    // Indexes into the lists of open choices: way into the text choices, place into the map's mask
    // choices. Both count from 0.
    int way, place;
    // The values g_1st_end, g_2nd_end and place must have once the title is reached.
    int firstEnd, secondEnd, placeVar;
};

class DemoWalkTest : public DemoScriptTest, public testing::WithParamInterface<Walk> {
protected:
    // Runs until TitleReturn, taking the walk's choices; false when the story ends or runs on
    // without reaching it.
    bool PlayToTitle(const Walk& w, std::vector<std::string>* seen) {
        // The limit turns a script that goes round in circles into a failure instead of a hang.
        for (int i = 0; i < 4000; ++i) {
            const StepResult r = data.ClassifyStatement();
            if (r == StepResult::kEnd) return false;
            const std::string name(data.CanonicalName());
            // Notes the statements that hand something to the caller. Those that are empty, or
            // that the engine settles by itself, are left out.
            if (r != StepResult::kNothing && r != StepResult::kExecute) seen->push_back(name);
            if (r == StepResult::kChoice) {
                // Does what a click on the entry would do: goes on at the label stored with it. A
                // missing label fails here, near its cause, and not as a lost story later.
                EXPECT_TRUE(data.GotoLabel(data.State().choices[w.way].label));
            }
            if (r == StepResult::kMaskChoice) {
                EXPECT_TRUE(data.GotoLabel(data.State().maskChoices[w.place].label));
            }
            // The name is checked as well as the result, since other commands also end a frame.
            if (r == StepResult::kFrame && name == "TitleReturn") return true;
        }
        return false;
    }
};

TEST_P(DemoWalkTest, ReachesTheTitleWithItsEndingStored) {
    const Walk& w = GetParam();
    ResetDataErrors();
    // Takes the place of the title menu, which leaves its choice in this variable. It must be set
    // before the script runs, because the story branches on it.
    data.Vars().SetVar("g_3rd_play", w.variant);
    ASSERT_EQ(data.LoadScript("main.txt"), 1);
    std::vector<std::string> seen;
    ASSERT_TRUE(PlayToTitle(w, &seen));
    EXPECT_EQ(DataErrorCount(), 0) << LastDataError();
    // The text is read when the check fails, and then boxes has at least one entry, so front() is
    // valid.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(data.Vars().GetVar("g_1st_end"), w.firstEnd);
    EXPECT_EQ(data.Vars().GetVar("g_2nd_end"), w.secondEnd);
    EXPECT_EQ(data.Vars().GetVar("place"), w.placeVar);
    // A JumpR whose Return was not reached, and that no JumpClear dropped, would leave a return
    // address behind.
    EXPECT_EQ(data.State().jumpDepth, 0u);
    EXPECT_EQ(data.State().sysLock, 0u);  // never left locked
    // A whole story passes the click waits and the transitions on the way.
    EXPECT_GE(std::count(seen.begin(), seen.end(), "KW"), w.variant == 0 ? 20 : 2);
}

// clang-format off
const Walk kWalks[] = {
    {"river and lake: the first ending", 0, 0, 0, 1, 0, 1},
    {"wood and hill: the second ending", 0, 1, 1, 0, 1, 2},
    {"the unused third text choice is deleted before the choice opens", 0, 0, 1, 0, 1, 2},
    {"the extended menu's start at the map", 2, 0, 0, 1, 0, 1},
    {"the extended menu's epilogue", 3, 0, 0, 0, 0, 0},
    {"the extended menu's start from the beginning", 1, 1, 0, 1, 0, 1},
};
// clang-format on

void PrintTo(const Walk& w, std::ostream* os) {
    *os << w.what;
}

// One test per row. The place decides the ending, not the text choice: way 0 with place 0 stores
// the first ending and place = 1, the same way with place 1 stores the second and place = 2. The
// epilogue skips the map, so all three values stay 0.
INSTANTIATE_TEST_SUITE_P(Demo, DemoWalkTest, testing::ValuesIn(kWalks));

TEST_F(DemoScriptTest, EveryWalkUsesEveryCommandGroup) {
    // The two endings together run every transition, effect and weather of the engine.
    std::set<std::string> transitions, effects, commands;
    // Both endings and the epilogue run one after the other on the same data, and what they use is
    // gathered in the same sets. Just g_3rd_play is set anew; other variables keep what the walk
    // before left.
    for (const Walk& w : {kWalks[0], kWalks[1], kWalks[4]}) {
        data.Vars().SetVar("g_3rd_play", w.variant);
        ASSERT_EQ(data.LoadScript("main.txt"), 1);
        for (int i = 0; i < 4000; ++i) {
            const StepResult r = data.ClassifyStatement();
            // Ending early is no failure in itself here: whatever the walk missed shows up in the
            // lists below, and reaching the title is tested by the walks above.
            if (r == StepResult::kEnd) break;
            const std::string name(data.CanonicalName());
            commands.insert(name);
            // The first argument of UpDate names the transition, and that of Effect the effect.
            if (name == "UpDate") transitions.insert(std::string(data.Arg(0)));
            if (name == "Effect") effects.insert(std::string(data.Arg(0)));
            if (r == StepResult::kChoice) data.GotoLabel(data.State().choices[w.way].label);
            if (r == StepResult::kMaskChoice)
                data.GotoLabel(data.State().maskChoices[w.place].label);
            if (r == StepResult::kFrame && name == "TitleReturn") break;
        }
    }
    // A set holds a name once however often it was used, so 1 means used and 0 means not. Removing
    // the demo's last use of a transition fails here.
    for (const char* t :
         {"Normal", "Cross", "Cross2", "Waip", "Blind", "Circle", "Zoom", "ZoomR", "Raster",
          "Whirl", "AlphaC", "Water", "NoiseC", "Scroll", "ImageCross", "ImageCross2", "Pattern"})
        EXPECT_EQ(transitions.count(t), 1u) << t;
    for (const char* e : {"Water", "Rotate", "Shake", "Blur", "Blur2"})
        EXPECT_EQ(effects.count(e), 1u) << e;
    // The names must be spelled as in the command table, since CanonicalName gives that spelling
    // whatever case the script uses.
    for (const char* c : {"BgSet",
                          "ChrSet",
                          "BgSetColor",
                          "BgSetXY",
                          "ChrSetXY",
                          "BgSetRate",
                          "ChrSetPry",
                          "ChrDel",
                          "ChrSetEx",
                          "QuilmEffect",
                          "Reversal",
                          "WeatherMask",
                          "Rain",
                          "Snow",
                          "Leaf",
                          "RainPow",
                          "RainSpeed",
                          "SnowPow",
                          "SnowSpeed",
                          "LeafPow",
                          "CameraPosition",
                          "CameraDirection",
                          "WindDirection",
                          "WinFrame",
                          "WinClear",
                          "WinPos",
                          "WinFontColor",
                          "/WinFontColor",
                          "WinFontSize",
                          "WinCurrent",
                          "WinNumber",
                          "WinRubi",
                          "WinSetPry",
                          "WinMode",
                          "WinSetDsp",
                          "MesPos",
                          "WinImage",
                          "CR",
                          "KW",
                          "TW",
                          "SceneSet",
                          "SltAdd",
                          "SltDel",
                          "SltRun",
                          "SltMaskAdd",
                          "SltMaskDel",
                          "SltMaskRun",
                          "SltMaskSet",
                          "SndLoad",
                          "SndPlay",
                          "SndStop",
                          "MoviePlay",
                          "CursorSet",
                          "SystemIcon",
                          "TitleReturn",
                          "WaitIcon",
                          "SysLock",
                          "SyncStart",
                          "SyncEnd",
                          "Day",
                          "DayDsp",
                          "If",
                          "Jump",
                          "JumpR",
                          "Return",
                          "JumpClear",
                          "Mov",
                          "Add",
                          "Sub",
                          "Mul",
                          "Div",
                          "Mod",
                          "Inc",
                          "Rnd"})
        EXPECT_EQ(commands.count(c), 1u) << c;
}

// The scenes are run straight through with no choice answered, and must come to the script's end
// rather than to TitleReturn, within 500 statements each.
TEST_F(DemoScriptTest, RecollectionScenesRunToTheirEnd) {
    for (const char* scene : {"scene01.txt", "scene02.txt"}) {
        SCOPED_TRACE(scene);
        ResetDataErrors();
        ASSERT_EQ(data.LoadScript(scene), 1);
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i)
            ended = data.ClassifyStatement() == StepResult::kEnd;
        EXPECT_TRUE(ended);
        EXPECT_EQ(DataErrorCount(), 0) << LastDataError();
    }
}

}  // namespace
