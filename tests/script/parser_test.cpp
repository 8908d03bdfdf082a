// The parser: tokenising, EvalArg, conditions, jumps and calls, variable arithmetic, and the
// step results and state changes of the command vocabulary.
#include <climits>
#include <cstring>
#include <memory>

#include "script_test_fixture.h"

namespace {

class ParserTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        VariableStore& v = data.Vars();
        for (const char* name : {"flag", "a", "b", "c", "x", "r"})
            v.Declare(name, 0, INT_MIN, INT_MAX);
        v.Declare("lim", 5, 0, 10);
        v.Declare("w", 0, INT_MIN, INT_MAX);
    }
    int32_t Var(const char* name) { return data.Vars().GetVar(name); }
};

TEST_F(ParserTest, TokeniserSplitsNameAndArguments) {
    // Spaces around an argument are dropped, so the two arrive as exactly "10" and "20".
    EXPECT_EQ(Parse("<WinPos  10 , 20 >"), StepResult::kWindows);
    EXPECT_EQ(data.CanonicalName(), "WinPos");
    ASSERT_EQ(data.ArgCount(), 2);
    EXPECT_EQ(data.Arg(0), "10");
    EXPECT_EQ(data.Arg(1), "20");

    Parse("<Day a,>");  // a trailing comma adds an empty argument
    EXPECT_EQ(data.ArgCount(), 2);
    EXPECT_EQ(data.Arg(1), "");

    Parse("<Day (b > c),d>");  // parentheses protect ">" and lose their spaces
    ASSERT_EQ(data.ArgCount(), 2);
    EXPECT_EQ(data.Arg(0), "b>c");
    EXPECT_EQ(data.Arg(1), "d");
    Parse("<Day (a,b>c)>");  // but a comma still ends the argument, and with it the protection
    // The comma ends the first argument, so the ">" after b closes the command and "c)" is no
    // longer part of it.
    ASSERT_EQ(data.ArgCount(), 2);
    EXPECT_EQ(data.Arg(1), "b");

    Parse("<winpos 1,2>");  // names ignore case
    EXPECT_EQ(data.CanonicalName(), "WinPos");
}

TEST_F(ParserTest, MalformedCommandsAreIgnored) {
    EXPECT_EQ(Parse("<Mov a,1"), StepResult::kIgnored);  // no end
    EXPECT_EQ(Parse("<KW"), StepResult::kIgnored);
    std::string many = "<Day ";
    // The numbers 0 to 20 joined by commas, the last one closed by ">", make 21 arguments, one
    // more than the limit named in the message.
    for (int i = 0; i < 21; ++i) many += std::to_string(i) + (i < 20 ? "," : ">");
    EXPECT_EQ(Parse(many), StepResult::kIgnored);  // 21 arguments
    EXPECT_NE(LastDataError().find("more than 20"), std::string::npos);
    // A well-formed command with an unknown name answers kNothing, which keeps it apart from a
    // command that is refused with kIgnored.
    EXPECT_EQ(Parse("<Unknown 1>"), StepResult::kNothing);
    // An argument longer than its buffer is cut at 259 bytes, between characters.
    std::string wide;
    // Each pair is one two-byte CP932 character. The "x" in front makes the cut come out at an odd
    // length: 1 + 129 * 2 = 259 bytes, with no character halved.
    for (int i = 0; i < 200; ++i) wide += "\x82\xA0";
    std::string st = "<Day x" + wide + ">";
    // The text is CP932 bytes already, so it goes straight to the parser.
    EXPECT_EQ(data.ParseCommand(st.data(), st.size()), StepResult::kExecute);
    EXPECT_EQ(data.Arg(0).size(), 259u);
}

// An argument's text and the number EvalArg must make of it.
struct EvalCase {
    const char* text;
    int32_t value;
};

// A declared name gives the variable's value and leading digits give a number, cut off at INT_MAX
// when too large. Text that is neither gives -1, as do the empty string and "-0". Since b holds
// -1, its answer looks the same as that for an unknown name: a caller cannot tell the two apart by
// the result.
TEST_F(ParserTest, EvalArg) {
    data.Vars().SetVar("a", 7);
    data.Vars().SetVar("b", -1);
    const EvalCase cases[] = {
        {"a", 7},    {"12abc", 12}, {"abc", -1}, {"0", 0},  {"", -1},
        {" -5", -5}, {"007", 7},    {"-0", -1},  {"b", -1}, {"99999999999", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(data.EvalArg(c.text), c.value) << c.text;
    EXPECT_EQ(data.EvalArg(GameText("あ")), -1);
}

// The values given to a, b and c before the command runs, and whether its condition must lead to
// the label.
struct IfCase {
    const char* command;
    int32_t a, b, c;
    bool jumps;
};

// Conditions joined by "&" and "|" are taken from left to right. With a=0, b=0, c=1 the chain is
// (0 and 0) or 1, which jumps; grouped as 0 and (0 or 1) it would not. A missing condition, or one
// without an operator, does not jump.
TEST_F(ParserTest, IfConditions) {
    const IfCase cases[] = {
        {"<If L,a==1>", 1, 0, 0, true},
        {"<If L,a==1>", 0, 0, 0, false},
        {"<if L,a==1>", 1, 0, 0, true},
        {"<If L,a==1,&,b==1,|,c==1>", 1, 1, 0, true},
        {"<If L,a==1,&,b==1,|,c==1>", 0, 0, 1, true},
        {"<If L,a==1,&,b==1,|,c==1>", 1, 0, 0, false},
        {"<If L,(a>5)>", 6, 0, 0, true},
        {"<If L,(a>5)>", 5, 0, 0, false},
        {"<If L,(a=>5)>", 5, 0, 0, true},  // an operator beginning with "=" is equality
        {"<If L,(a=>5)>", 6, 0, 0, false},
        {"<If L,a!=b>", 1, 2, 0, true},
        {"<If L,a<=b>", 2, 2, 0, true},
        {"<If L,(a>=b)>", 1, 2, 0, false},
        {"<If L,a<b>", 1, 2, 0, true},
        {"<If L,a~1>", 1, 0, 0, false},  // no operator
        {"<If L>", 1, 0, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        data.Vars().SetVar("a", k.a);
        data.Vars().SetVar("b", k.b);
        data.Vars().SetVar("c", k.c);
        // Falling through leaves 1 in r and jumping leaves 2. Both paths write r, so a value from
        // the case before cannot decide the check.
        Run(std::string(k.command) + "\n<Mov r,1>\n#\n[L]<Mov r,2>\n#\n");
        EXPECT_EQ(Var("r"), k.jumps ? 2 : 1);
    }
}

TEST_F(ParserTest, UnprotectedGreaterThanEndsTheCondition) {
    data.Vars().SetVar("x", 6);
    // Without parentheses the command is "<If L,x>": the condition is x alone, which is false.
    auto steps = Run("<If L,x>5)>\n<Mov r,1>\n#\n[L]<Mov r,2>\n#\n");
    // x is 6, so reading the whole condition would have jumped and left 2.
    EXPECT_EQ(Var("r"), 1);
    EXPECT_EQ(steps[0], StepResult::kNothing);
    // What follows the closing ">" is ordinary text and goes to the page.
    EXPECT_EQ(appended.front(), "5)>");
}

// The variable's value before the command and the value it must hold afterwards.
struct ArithCase {
    const char* command;
    int32_t before;
    int32_t after;
};

// Results outside a variable's own range are clamped: lim at 5 plus 15 gives 10, not 20.
// Full-range variables wrap. Division truncates towards zero, so 7 / -2 is -3 and -7 mod 3 is -1,
// and a zero divisor gives 0. INT_MIN / -1 has no int32 result and is undefined as a plain C++
// division; here it must give INT_MIN with remainder 0.
TEST_F(ParserTest, VariableCommands) {
    const ArithCase cases[] = {
        {"<Add lim,15>", 5, 10},
        {"<Sub lim,20>", 5, 0},
        {"<Mov lim,-3>", 5, 0},
        {"<Div w,0>", 9, 0},
        {"<Mod w,0>", 9, 0},
        {"<Div w,-2>", 7, -3},
        {"<Mod w,3>", -7, -1},
        {"<Div w,-1>", INT_MIN, INT_MIN},
        {"<Mod w,-1>", INT_MIN, 0},
        {"<Mul w,2>", INT_MAX, -2},
        {"<Add w,1>", INT_MAX, INT_MIN},
        {"<Inc w>", INT_MAX, INT_MIN},
        {"<Dec w>", INT_MIN, INT_MAX},
        {"<Rnd w,3,3>", 0, 3},
        {"<Mov nosuch,1>", 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        // The variable to prepare and check is picked from the command's own text. The command
        // naming nosuch therefore checks w, which must stay as it was.
        bool limited = std::string(k.command).find("lim") != std::string::npos;
        const char* name = limited ? "lim" : "w";
        data.Vars().SetVar(name, k.before);
        // Dividing by zero and writing to an undeclared name still count as executed commands.
        EXPECT_EQ(Parse(k.command), StepResult::kExecute);
        EXPECT_EQ(Var(name), k.after);
    }
}

// The upper bound is excluded: 1,7 gives 1 to 6. When both bounds are equal, as in the 3,3 case of
// the table above, the answer is that bound.
TEST_F(ParserTest, RndStaysInRange) {
    bool seen[7] = {};
    for (int i = 0; i < 200; ++i) {
        Parse("<Rnd w,1,7>");
        int32_t v = Var("w");
        // ASSERT leaves the test at once, so a value out of range is not used as an index into
        // seen.
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen[v] = true;
    }
    // With even draws, the chance that a given value is missing after 200 of them is (5/6)^200,
    // about 1 in 10^16.
    for (int v = 1; v <= 6; ++v) EXPECT_TRUE(seen[v]) << v;
}

TEST_F(ParserTest, JumpAcrossScripts) {
    AddScript("sub.txt", "<Mov r,10>\n[there]<Mov r,20>\n#\n");
    Run("<Jump there,sub.txt>\n<Mov r,1>\n#\n");
    // The label stands behind the first Mov, so the 10 is skipped.
    EXPECT_EQ(Var("r"), 20);
    EXPECT_EQ(data.ScriptName(), "sub.txt");
    // A jump to a label that does not exist starts the new script at its beginning.
    Run("<Jump nowhere,sub.txt>\n#\n");
    // From the beginning both Mov commands run, 10 and then 20, so r ends as before. It is the
    // data error that tells of the missing label.
    EXPECT_EQ(Var("r"), 20);
    EXPECT_NE(LastDataError().find("nowhere"), std::string::npos);
}

TEST_F(ParserTest, FailedLoadLeavesTheStory) {
    auto steps = Run("<Mov r,1>\n<Jump L,missing.txt>\n<Mov r,2>\n#\n[L]<Mov r,3>\n#\n");
    EXPECT_EQ(steps[1], StepResult::kIgnored);
    // The story goes on with the next statement. The label L of the running script, which would
    // have set 3, is not used in place of the missing one.
    EXPECT_EQ(Var("r"), 2);
    EXPECT_EQ(data.ScriptName(), "main.txt");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: スクリプトサイズが取得できませんでした");
    EXPECT_NE(LastDataError().find("missing.txt"), std::string::npos);
    // A name that cannot fit the record is refused the same way.
    EXPECT_EQ(data.LoadScript(std::string(40, 'n') + ".txt"), 0);
    EXPECT_EQ(data.ScriptName(), "main.txt");
}

TEST_F(ParserTest, JumpRAndReturn) {
    AddScript("sub.txt", "[f]<Add r,10>\n<Return>\n");
    Run("<JumpR f,sub.txt>\n<Add r,1>\n<Return>\n<Add r,100>\n#\n");
    // Call, return, then a Return without a call: its message, and the story goes on.
    EXPECT_EQ(Var("r"), 111);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: JumpRのスタック数とReturnが一致しません。");
    EXPECT_EQ(data.State().jumpDepth, 0u);
}

TEST_F(ParserTest, JumpRFailedLoadLeavesNoEntry) {
    // The call must not be recorded before its script is loaded. A leftover entry would give the
    // Return somewhere to go, instead of the refusal expected here.
    auto steps = Run("<JumpR f,missing.txt>\n<Return>\n#\n");
    EXPECT_EQ(steps[0], StepResult::kIgnored);
    EXPECT_EQ(steps[1], StepResult::kIgnored);
    EXPECT_EQ(data.State().jumpDepth, 0u);
}

TEST_F(ParserTest, JumpRDepthLimit) {
    // f calls itself: 99 calls fit, the 100th is refused with the overflow message.
    Run("[f]<Inc r>\n<JumpR f>\n#\n", 400);
    EXPECT_EQ(data.State().jumpDepth, 99u);
    // Inc runs once on the first entry and once after each of the 99 accepted calls: 1 + 99 = 100.
    // The refused call falls through to the "#".
    EXPECT_EQ(Var("r"), 100);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "ERROR: JumpRのスタック数がオーバーしました。");
    // JumpClear empties the stack.
    EXPECT_EQ(Parse("<JumpClear>"), StepResult::kExecute);
    EXPECT_EQ(data.State().jumpDepth, 0u);
}

TEST_F(ParserTest, RunningOffTheEndEndsTheStory) {
    auto steps = Run("<Mov r,1>\n");
    // The Mov is one step; the missing "#" makes the next one kEnd and leaves a data error naming
    // the script.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], StepResult::kEnd);
    EXPECT_NE(LastDataError().find("main.txt"), std::string::npos);
    EXPECT_EQ(data.ClassifyStatement(), StepResult::kEnd);  // and stays there
    // Positions count from 0, so 1 lies just behind the only line. Asking again must not move it
    // further.
    EXPECT_EQ(data.State().position, 1u);
}

TEST_F(ParserTest, NameStatements) {
    CopyField(data.System().speakerNames[3], GameText("花子"));
    auto steps = Run("【花子】\n<WinClear>【誰か】\n#\n");
    EXPECT_EQ(steps[0], StepResult::kName);
    EXPECT_EQ(Cp932ToUtf8(FieldText(data.CurrentPage().speakerName)), "誰か");
    EXPECT_EQ(data.CurrentPage().speakerIndex, -1);  // not in the table
    Parse("【花子】");
    EXPECT_EQ(data.CurrentPage().speakerIndex, 3);
    EXPECT_EQ(Cp932ToUtf8(data.CommandName()), "名前");
    // A name longer than its field is cut between characters.
    Parse("【" + std::string("とても長い名前のとても長い名前の人") + "】");
    EXPECT_LE(FieldText(data.CurrentPage().speakerName).size(), 31u);
    EXPECT_EQ(FieldText(data.CurrentPage().speakerName).size() % 2, 0u);
    EXPECT_EQ(data.CurrentPage().speakerIndex, -1);  // an unknown one after a known one has none
}

TEST_F(ParserTest, TextGoesToTheCurrentPage) {
    auto steps = Run("はじめ<CR>next<WinNumber 1234567,Full,Comma>\n#\n");
    EXPECT_EQ(steps[0], StepResult::kExecute);
    // Two texts, the break from CR and the number make four pieces; the line end of the script
    // itself adds none.
    ASSERT_EQ(appended.size(), 4u);
    EXPECT_EQ(appended[0], "はじめ");
    EXPECT_EQ(appended[1], "\n");
    EXPECT_EQ(appended[2], "next");
    EXPECT_EQ(appended[3], "１，２３４，５６７");
    // As a 32-bit unsigned value, -1 is 4294967295. The second argument is not Full, so the digits
    // stay half-width.
    Parse("<WinNumber -1,x,Comma>");  // read as unsigned
    EXPECT_EQ(appended.back(), "4,294,967,295");
}

// A command and the step result it must answer with.
struct AnswerCase {
    const char* command;
    StepResult answer;
};

// The result tells the caller what is to be done next. Numbers are checked here already:
// characters run from 0 to 4, windows from 0 to 2, choices from 0 to 4 and mask choices from 0 to
// 15. A movie must be a bare file name, so a slash, a backslash or a drive colon refuses it.
TEST_F(ParserTest, StepResults) {
    const AnswerCase cases[] = {
        {"<BgSet a.bmp>", StepResult::kLayers},
        {"<ChrSet 4,a.bmp>", StepResult::kLayers},
        {"<ChrSet 5,a.bmp>", StepResult::kIgnored},
        {"<ChrSet -1,a.bmp>", StepResult::kIgnored},
        {"<ChrDel ALL>", StepResult::kLayers},
        {"<ChrDel 9>", StepResult::kIgnored},
        {"<ChrSetXY 0,1,2>", StepResult::kExecute},
        {"<ChrSetEx 7,a,b,c>", StepResult::kIgnored},
        {"<UpDate Cross,1000>", StepResult::kFrame},
        {"<Effect Shake,X,3>", StepResult::kExecute},
        {"<Rain ON>", StepResult::kFrame},
        {"<RenderUpdate>", StepResult::kRenderUpdate},
        {"<RenderSet>", StepResult::kRenderSet},
        {"<ObjSet 1>", StepResult::kExecute},
        {"<WinImage w.bmp>", StepResult::kWindowImage},
        {"<WinFrame ON>", StepResult::kWindows},
        {"<WinCurrent 2>", StepResult::kExecute},
        {"<WinCurrent 3>", StepResult::kIgnored},
        {"<WinCurrent -1>", StepResult::kIgnored},
        {"<KW>", StepResult::kClickWait},
        {"<TW 500>", StepResult::kTimedWait},
        {"<SltRun>", StepResult::kChoice},
        {"<SltMaskRun>", StepResult::kMaskChoice},
        {"<SltAdd 5,L,t>", StepResult::kIgnored},
        {"<SltAdd -1,L,t>", StepResult::kIgnored},
        {"<SltMaskAdd 16,L,1,2,3>", StepResult::kIgnored},
        {"<SndPlay BGM01,a.ogg,loop>", StepResult::kSound},
        {"<SndPlay bgm03,a.ogg>", StepResult::kIgnored},
        {"<SndStop se01,FADES,2000>", StepResult::kSound},
        {"<MoviePlay op.mpg>", StepResult::kFrame},
        {"<MoviePlay ..\\op.mpg>", StepResult::kIgnored},
        {"<MoviePlay c:op.mpg>", StepResult::kIgnored},
        {"<MoviePlay movie/op.mpg>", StepResult::kIgnored},
        {"<TitleReturn menu>", StepResult::kFrame},
        {"<SyncStart>", StepResult::kExecute},
    };
    for (const auto& k : cases) EXPECT_EQ(Parse(k.command), k.answer) << k.command;
}

TEST_F(ParserTest, WindowCommandsChangeTheRecords) {
    ScriptState& s = data.State();
    Parse("<WinMode Novel>");
    // What def stands for depends on the window mode: y is 10 in Novel mode and 410 in Normal
    // mode.
    Parse("<WinPos def,def>");
    EXPECT_EQ(s.windows[0].x, 10);
    EXPECT_EQ(s.windows[0].y, 10);
    Parse("<WinMode Normal>");
    Parse("<WinPos 30,def>");
    EXPECT_EQ(s.windows[0].x, 30);
    EXPECT_EQ(s.windows[0].y, 410);
    // Positions far outside the screen are held where adding offsets cannot overflow.
    Parse("<WinPos 2147483647,-2147483648>");
    EXPECT_EQ(s.windows[0].x, 100000);
    EXPECT_EQ(s.windows[0].y, -100000);
    Parse("<MesPos 2147483647,def>");
    EXPECT_EQ(s.windows[0].textX, 100000);
    Parse("<WinPos 30,def>");
    Parse("<MesPos def,7>");
    EXPECT_EQ(s.windows[0].textX, 30);
    EXPECT_EQ(s.windows[0].textY, 7);
    Parse("<WinCurrent 1>");
    Parse("<WinFontColor 1,2,300>");
    EXPECT_EQ(s.fonts[1].b, 255);
    EXPECT_EQ(s.fonts[1].r, 1);
    Parse("</WinFontColor>");
    EXPECT_EQ(s.fonts[1].r, 255);
    // The arguments are offsets from a cell of 25: 25 + 5 = 30 wide and 25 - 5 = 20 high.
    Parse("<WinFontSize 5,-5>");
    EXPECT_EQ(s.fonts[1].cellWidth, 30);
    EXPECT_EQ(s.fonts[1].cellHeight, 20);
    // Takes one priority for each window, whichever of them is current.
    Parse("<WinSetPry 2,1,0>");
    EXPECT_EQ(s.windows[0].priority, 2);
    EXPECT_EQ(s.windows[2].priority, 0);
    Parse("<WinRubi {star}漢字,かんじ>");
    EXPECT_EQ(s.pages[1].rubyCount, 1);
    // An icon reference counts as one two-byte character, so {star} with two kanji is 2 + 4 = 6
    // bytes.
    EXPECT_EQ(s.pages[1].rubies[0].baseLength, 6);
    // The trail byte of "マ" is "}": it does not close the icon reference.
    Parse("<WinRubi {マス}マ,ま>");
    EXPECT_EQ(s.pages[1].rubies[1].baseLength, 4);
    // Without a closing brace there is no icon: the brace is one plain byte and the character two,
    // 3 in all.
    Parse("<WinRubi {マ,ま>");
    EXPECT_EQ(s.pages[1].rubies[2].baseLength, 3);
    // Rubies beyond the page's capacity are dropped and the count stops at kPageRubies.
    for (int i = 0; i < 20; ++i) Parse("<WinRubi a,b>");
    EXPECT_EQ(s.pages[1].rubyCount, kPageRubies);
}

TEST_F(ParserTest, ChoiceAndSoundRecords) {
    ScriptState& s = data.State();
    Parse("<SltAdd 2,go,行く>");
    EXPECT_EQ(FieldText(s.choices[2].label), "go");
    EXPECT_EQ(s.choices[2].index, 2);
    Parse("<SltMaskAdd 15,m,10,20,30>");
    EXPECT_EQ(s.maskChoices[15].active, 1);
    EXPECT_EQ(s.maskChoices[15].b, 30);
    Parse("<SltMaskDel all>");
    EXPECT_EQ(s.maskChoices[15].active, 0);

    Parse("<SndPlay bgm02,a.ogg,loop>");
    EXPECT_EQ(FieldText(s.sounds[1].fileName), "a.ogg");
    EXPECT_EQ(s.sounds[1].pendingLoop, 1u);
    Parse("<SndPlay bgm02,BUF>");  // plays what was loaded; the name stays
    EXPECT_EQ(FieldText(s.sounds[1].fileName), "a.ogg");
    // The loop flag is set anew by each SndPlay, so leaving out the word clears it.
    EXPECT_EQ(s.sounds[1].pendingLoop, 0u);
    data.SetSkipActive(true);
    EXPECT_EQ(Parse("<SndPlay voice02,v.ogg>"), StepResult::kIgnored);
    // While skipping, the voice is not played, but its name is still noted on the page. Voice
    // numbers count from 1 and the array from 0.
    EXPECT_EQ(FieldText(data.CurrentPage().voiceNames[1]), "v.ogg");

    Parse("<SystemIcon ON>");
    EXPECT_EQ(s.weather.systemIcon, 1u);
    Parse("<SystemIcon OFF>");
    EXPECT_EQ(s.weather.systemIcon, 0u);
}

TEST_F(ParserTest, ClickWaitsGetSuccessiveOrdinals) {
    std::vector<int32_t> ordinals;
    data.SetClickWaitHook([&](CScriptData& d) { ordinals.push_back(d.CurrentKwOrdinal()); });
    // The script jumps back without end, so the run is limited to 8. An ordinal belongs to a place
    // in the script, not to the number of waits passed.
    Run("<KW><kw >[L]text<KW>\n<Jump L>\n", 8);
    ASSERT_GE(ordinals.size(), 4u);
    EXPECT_EQ(ordinals[0], 1);
    EXPECT_EQ(ordinals[1], 2);  // any spelling the parser runs as KW has an ordinal of its own
    EXPECT_EQ(ordinals[2], 3);
    EXPECT_EQ(ordinals[3], 3);  // after jumping back to L the same wait is reached again
}

}  // namespace

namespace {

TEST_F(ParserTest, RestoreSavedState) {
    AddScript("ch2.txt", "<KW>\n<KW>\n[here]<Mov r,5>\n#\n");
    Run("<Mov r,1>\n#\n");
    auto saved = std::make_unique<ScriptState>();
    // The snapshot is a whole valid record; only the script name and position are changed, so they
    // alone decide the outcome.
    std::memcpy(saved.get(), &data.State(), sizeof(ScriptState));
    CopyField(saved->scriptName, "ch2.txt");
    saved->position = 2;
    std::string error;
    ASSERT_TRUE(data.RestoreState(*saved, &error)) << error;
    // Neither wait of ch2.txt has run. The ordinal is worked out from the two that stand before
    // position 2.
    EXPECT_EQ(data.CurrentKwOrdinal(), 2);
    Continue();
    EXPECT_EQ(Var("r"), 5);

    // A position past the script, or a script that is gone, leaves the story untouched.
    saved->position = 5;
    EXPECT_FALSE(data.RestoreState(*saved, &error));
    CopyField(saved->scriptName, "gone.txt");
    saved->position = 0;
    EXPECT_FALSE(data.RestoreState(*saved, &error));
    EXPECT_EQ(data.ScriptName(), "ch2.txt");
    EXPECT_EQ(data.State().position, 4u);  // where the story ended
}

}  // namespace
