// The script checker: broken scripts and tables give exactly the expected lines, the demo game
// and the examples of the authors' documentation check clean.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "checked_game.h"
#include "command_signatures.h"
#include "script/command_table.h"
#include "script/entry_source.h"
#include "script_checker.h"
#include "support/cp932_text.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

using testsupport::TempDir;

// A small game in memory: three variables, two pictures, a music and a voice file.
struct Game {
    // Check() passes pointers to these sources into CheckInput, so they are members that live as
    // long as the Game. A test may add or remove entries between building the Game and calling
    // Check().
    CMemoryEntrySource scripts, pictures, music, effects, voices;
    Game() {
        // The cases lean on this table: "count" and "G_end" are declared, so names such as
        // "nothing", "many" and "lots" must come back as findings.
        scripts.Add("num.csv",
                    GameBytes("name,initial,minimum,maximum\ncount,0,0,9\nG_end,0,0,1\n"));
        scripts.Add("iconlist.csv", GameBytes("no,name,file\n1,star,star.bmp\n"));
        scripts.Add("name.csv", GameBytes("255,255,255,ミナ\n"));
        // These tables are present but empty. A table that is absent gives a "missing from the
        // script archive" error, so leaving one out here would add a line to the result of every
        // case.
        for (const char* t :
             {"name_plate.csv", "bgm.csv", "scene.csv", "cg.csv", "c_base.csv", "c_parts.csv"})
            scripts.Add(t, std::string());
        // This script is checked along with main.txt in each case. It ends in Return and so brings
        // no finding of its own; its one label lets "JumpR part,sub.txt" pass while "JumpR
        // gone,sub.txt" fails.
        scripts.Add("sub.txt", GameBytes("[part]\n<Return>\n"));
        // One byte is no real picture or sound, yet scripts that name these files are expected to
        // check clean: here it is the entry's presence that counts, not its content.
        for (const char* p : {"bg.bmp", "star.bmp"}) pictures.Add(p, std::string("x"));
        music.Add("m.ogg", std::string("x"));
        effects.Add("door.wav", std::string("x"));
        voices.Add("v.ogg", std::string("x"));
    }
    // Puts the script in as main.txt, runs the checker over the whole game and returns the
    // formatted findings in the order CheckGame gave them. Nothing is sorted here, so a caller can
    // test the order too.
    std::vector<std::string> Check(std::string_view mainUtf8) {
        scripts.Add("main.txt", GameBytes(mainUtf8));
        CheckInput in;
        in.scripts = &scripts;
        // The CSV tables sit in the same source as the scripts, so the entries to be read as
        // scripts are named one by one.
        in.scriptNames = {"main.txt", "sub.txt"};
        in.pictures = &pictures;
        in.music = &music;
        in.soundEffects = &effects;
        in.voices = &voices;
        // Plays the part of the Movie folder with a single file. "ed.mpg" is then a missing movie,
        // a warning, while "../op.mpg" is an error because of the form of its name.
        in.movieExists = [](const std::string& name) { return name == "op.mpg"; };
        std::vector<std::string> lines;
        for (const Finding& f : CheckGame(in)) lines.push_back(FormatFinding(f));
        return lines;
    }
};

// The expected lines must be the complete set, because the test compares for equality; an empty
// list means the script has to check clean.
struct Case {
    const char* what;
    const char* script;  // main.txt, UTF-8
    std::vector<std::string> expected;
};

const Case kCases[] = {
    {"a clean script",
     "<BgSet bg.bmp><UpDate Cross,500>\n【ミナ】\n「{star}」<KW>\n<Mov count,(count)>\n#\n",
     {}},
    {"an unknown command", "<Fly 1>\n#\n", {"main.txt:1: error: unknown command \"Fly\""}},
    {"argument counts",
     "<WinPos 10>\n<Inc count,1>\n#\n",
     {"main.txt:1: error: WinPos needs 2 argument(s), has 1",
      "main.txt:2: warning: Inc takes at most 1 argument(s); the rest are ignored"}},
    {"variables and numbers",
     "<Mov nothing,1>\n<Add count,many>\n<If end,(count>lots)>\n[end]\n#\n",
     {"main.txt:1: error: variable \"nothing\" is not declared in num.csv",
      "main.txt:2: error: \"many\" is neither a number nor a variable of num.csv",
      "main.txt:3: error: \"lots\" is neither a number nor a variable of num.csv"}},
    {"an unprotected comparison",
     "<If end,count>3>\n[end]\n#\n",
     {"main.txt:1: error: condition \"count\" has no comparison"}},
    {"labels named and missing, here and in another script",
     "<Jump far>\n<JumpR part,sub.txt>\n<JumpR gone,sub.txt>\n<SltAdd 0,away,行く>\n#\n",
     {"main.txt:1: error: label \"far\" does not exist",
      "main.txt:3: error: label \"gone\" does not exist in sub.txt",
      "main.txt:4: error: label \"away\" does not exist"}},
    {"a missing script",
     "<JumpR part,none.txt>\n#\n",
     {"main.txt:1: error: script \"none.txt\" is not in the script archive"}},
    {"a label never reached and a script that runs past its end",
     "<Jump end>\n[lost]\nどこにも行かない。<KW>\n[end]\n終わり。<KW>\n",
     {"main.txt:3: warning: label \"lost\" is never reached",
      "main.txt:5: warning: the story can run past the end of the script (no \"#\", Jump or "
      "Return)"}},
    {"missing files of every archive",
     "<BgSet sky.bmp>\n<SndPlay bgm01,none.ogg>\n<SndPlay se01,bang.wav>\n<SndPlay voice01,x.ogg>\n"
     "<MoviePlay ed.mpg>\n<MoviePlay ../op.mpg>\n#\n",
     {"main.txt:1: error: picture \"sky.bmp\" is not in the picture archive",
      "main.txt:2: error: music \"none.ogg\" is not in the music archive",
      "main.txt:3: error: sound \"bang.wav\" is not in the sound-effect archive",
      "main.txt:4: error: voice \"x.ogg\" is not in the voice archives",
      "main.txt:5: warning: movie \"ed.mpg\" is not in the Movie folder",
      "main.txt:6: error: movie name \"../op.mpg\" must be a plain file name"}},
    {"keywords and indices",
     "<SndPlay bgm9,m.ogg>\n<SndPlay bgm01,m.ogg,once>\n<SndStop bgm01,FADE>\n<ChrSet 5,bg.bmp>\n"
     "<SltMaskAdd 16,end,0,0,0>\n<UpDate Crosss,100>\n<UpDate Zoom,1024,0>\n<Effect "
     "Shake,X>\n[end]\n#\n",
     {"main.txt:1: error: unknown sound channel \"bgm9\"",
      "main.txt:2: warning: \"once\" is not \"loop\": the sound plays once",
      "main.txt:3: error: a fade needs its time in milliseconds",
      "main.txt:4: error: index 5 outside 0..4", "main.txt:5: error: index 16 outside 0..15",
      "main.txt:6: error: unknown transition \"Crosss\"",
      "main.txt:7: error: transition Zoom needs 3 argument(s) after its name, has 2",
      "main.txt:8: error: effect Shake needs 2 argument(s) after its name, has 1"}},
    {"click waits, speakers and icons",
     "【誰か】\n「{moon}」<kw>\n#\n",
     {"main.txt:1: warning: speaker \"誰か\" is not in name.csv: no colour of its own",
      "main.txt:2: warning: icon \"moon\" is not in iconlist.csv: nothing is shown",
      "main.txt:2: warning: click wait written \"<kw>\": write \"<KW>\""}},
    {"a command without its end",
     "<KW>\n<BgSet bg.bmp\n",
     {"main.txt:2: error: command without its end \">\"; dropped",
      "main.txt:1: warning: the story can run past the end of the script (no \"#\", Jump or "
      "Return)"}},
    {"a page that overflows its window",
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ<KW>\n#\n",
     {"main.txt:1: warning: the page of window 0 overflows: its text runs below the screen (a "
      "WinClear or KW is missing?)"}},
};

// A new Game is built for each case, so the main.txt of one case can't reach the next.
TEST(ScriptChecker, BrokenScriptsGiveExactlyTheExpectedLines) {
    for (const Case& c : kCases) {
        Game game;
        std::vector<std::string> got = game.Check(c.script);
        std::vector<std::string> want = c.expected;
        // Findings come sorted by file and line; the expectations are written in that order
        // except where noted by the case itself.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
    }
}

// Breaks one table after another and compares without sorting, so the order by file name is tested
// as well. The test counts on Add() replacing the empty table that the constructor stored under
// the same name.
TEST(ScriptChecker, TablesAreCheckedThroughTheirLoaders) {
    Game game;
    game.scripts.Add("cg.csv", GameBytes("1,bg.bmp,2,gone.bmp\n"));
    game.scripts.Add("bgm.csv", GameBytes("m.ogg\nlost.ogg\n"));
    // G_end is declared in num.csv, which leaves the missing script as the only finding for this
    // line.
    game.scripts.Add("scene.csv", GameBytes("nowhere.txt,G_end\n"));
    game.scripts.Add("name_plate.csv", GameBytes("ミナ,0,0\n"));
    game.scripts.Add("c_base.csv", GameBytes("mina,front\n"));
    // Removed, not emptied: an empty table is accepted, a missing one is an error, and that error
    // has no line number.
    game.scripts.Remove("c_parts.csv");
    game.scripts.Remove("iconlist.csv");
    std::vector<std::string> got = game.Check("#\n");
    std::vector<std::string> want = {
        "bgm.csv:2: error: music \"lost.ogg\" is not in the music archive",
        "c_base.csv:1: error: 3 fields expected, 2 found; the line is left out",
        "c_parts.csv: error: missing from the script archive or unreadable",
        "cg.csv:1: error: picture \"gone.bmp\" is not in the picture archive",
        "iconlist.csv: error: missing from the script archive or unreadable",
        "name_plate.csv: error: the name plates' picture \"namechip.bmp\" is not in the picture "
        "archive",
        "scene.csv:1: error: the scene's script \"nowhere.txt\" is not in the script archive",
    };
    EXPECT_EQ(got, want);
}

// Walks the command groups and asks for a signature for each entry, so a command added to one of
// these groups without a signature fails here by name.
TEST(ScriptChecker, EveryCommandOfTheVocabularyHasItsArguments) {
    for (auto group : {FlowCommands(), VariableCommands(), SceneCommands(), WindowCommands(),
                       ChoiceCommands(), SoundCommands(), SystemCommands()})
        for (const CommandSpec& c : group) EXPECT_NE(FindSignature(c.name), nullptr) << c.name;
}

// The demo game as it is packed, through the program: nothing to say.
TEST(ScriptCheckerProgram, TheDemoChecksClean) {
    // Warnings alone also leave the exit status at 0, so it is the empty output that proves there
    // were none.
    e2e::Result r = e2e::Run({TESSAROY_BINARY_DIR "/tessaroy-check", TESSAROY_BINARY_DIR "/demo"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The statuses are 0 for no errors, 1 for errors or, with --werror, for warnings too, and 2 when
// the game can't be opened, with nothing on standard output.
TEST(ScriptCheckerProgram, ExitStatusSaysWhatWasFound) {
    TempDir dir;
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the program starts.
    std::ofstream(dir.Path() + "/main.txt") << "<Fly>\n#\n";
    e2e::Result r = e2e::Run({TESSAROY_BINARY_DIR "/tessaroy-check", "--loose", dir.Path(),
                              "--utf8", TESSAROY_BINARY_DIR "/demo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "main.txt:1: error: unknown command \"Fly\"\n");
    std::ofstream(dir.Path() + "/main.txt") << "<kw>\n#\n";
    r = e2e::Run({TESSAROY_BINARY_DIR "/tessaroy-check", "--loose", dir.Path(), "--utf8",
                  TESSAROY_BINARY_DIR "/demo"});
    EXPECT_EQ(r.status, 0) << r.out;
    r = e2e::Run({TESSAROY_BINARY_DIR "/tessaroy-check", "--werror", "--loose", dir.Path(),
                  "--utf8", TESSAROY_BINARY_DIR "/demo"});
    EXPECT_EQ(r.status, 1);
    r = e2e::Run({TESSAROY_BINARY_DIR "/tessaroy-check", dir.Path() + "/no-such-game"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

// Every script example of docs/ (a fenced block whose first line is a comment) checks clean as
// the first script of the demo game.
TEST(ScriptCheckerProgram, TheExamplesOfTheDocsCheckClean) {
    // Counts the examples found: if the pattern stopped matching, the loop would run zero times
    // and the test would pass without checking anything.
    int examples = 0;
    for (const char* page : {"scripting.md", "making-a-game.md"}) {
        std::ifstream in(std::string(TESSAROY_SOURCE_DIR) + "/docs/" + page);
        ASSERT_TRUE(in) << page;
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // Matches a fence with no language name followed at once by "//". The group holds the
        // script without its fences and ends at the first backtick, so an example can't contain
        // one.
        std::regex block("```\n(//[^`]*)```");
        for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
            TempDir dir;
            std::ofstream(dir.Path() + "/main.txt") << (*it)[1].str();
            e2e::Result r = e2e::Run({TESSAROY_BINARY_DIR "/tessaroy-check", "--werror", "--loose",
                                      dir.Path(), "--utf8", TESSAROY_BINARY_DIR "/demo"});
            EXPECT_EQ(r.status, 0) << page << ":\n" << (*it)[1].str() << r.out << r.err;
            ++examples;
        }
    }
    EXPECT_GT(examples, 8);
}

}  // namespace
