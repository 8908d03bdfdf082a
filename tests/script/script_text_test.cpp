// Splitting scripts into statements and labels, and the click-wait ordinals.
#include "script/script_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "platform/text_codec.h"
#include "support/cp932_text.h"

using namespace tessaroy;

namespace {

struct Stmt {
    std::string text;  // UTF-8
    uint32_t line;
    bool operator==(const Stmt&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stmt& s) {
    return os << "{\"" << s.text << "\", " << s.line << "}";
}

std::vector<Stmt> Statements(const CScriptText& t) {
    std::vector<Stmt> out;
    for (size_t i = 0; i < t.StatementCount(); ++i)
        out.push_back({Cp932ToUtf8(t.Statement(i)), t.Line(i)});
    return out;
}

struct SplitCase {
    const char* name;
    std::string script;  // UTF-8, LF line ends (CR LF in the game file)
    std::vector<Stmt> statements;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Statements) {
    CScriptText t;
    t.Split(GameText(GetParam().script), "t.txt");
    EXPECT_EQ(Statements(t), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(
    Script, SplitTest,
    ::testing::Values(
        SplitCase{"ParenthesesProtectGreaterThan", "<If lbl,(a>3)>\n", {{"<If lbl,(a>3)>", 1}}},
        SplitCase{"ParagraphJoinsLines",
                  "一行目の文、\n二行目の文、\n三行目。<KW>\n",
                  {{"一行目の文、二行目の文、三行目。", 3}, {"<KW>", 3}}},
        SplitCase{"SlashSplitsText", "and/or\n", {{"and", 1}, {"/or", 2}}},
        SplitCase{"Comments", "// note\n<A>/* one\ntwo\nthree */<B>\n", {{"<A>", 2}, {"<B>", 4}}},
        SplitCase{"NameThenText", "【太郎】こんにちは\n", {{"【太郎】", 1}, {"こんにちは", 2}}},
        SplitCase{"UnterminatedCommandDropped", "text\n<KW", {{"text", 2}}},
        SplitCase{"UnterminatedLabelDropped", "<A>[open", {{"<A>", 1}}},
        SplitCase{"BlankRunIsStatement", "<A> \n<B>\n", {{"<A>", 1}, {" ", 2}, {"<B>", 2}}},
        SplitCase{"EndMarker", "<A>\n#\n", {{"<A>", 1}, {"#", 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A lone LF is an ordinary character; written here without the CR the fixture adds.
TEST(SplitTest, LoneLfAndCrEdges) {
    CScriptText t;
    t.Split(std::string("<A>\n<B>"), "t.txt");
    ASSERT_EQ(t.StatementCount(), 3u);
    EXPECT_EQ(t.Statement(1), "\n");
    // A CR at the very end, a CR without LF, and a lead byte as the last byte stay in bounds.
    t.Split(std::string("ab\rcd\r"), "t.txt");
    ASSERT_EQ(t.StatementCount(), 1u);
    EXPECT_EQ(t.Statement(0), "abcd");
    t.Split(std::string("ab\x82"), "t.txt");
    ASSERT_EQ(t.StatementCount(), 1u);
    EXPECT_EQ(t.Statement(0), "ab\x82");
}

TEST(SplitTest, LabelsPointAtNextStatement) {
    CScriptText t;
    t.Split(GameText("<A>\n[start]\n<KW>\n[start]\n[end]"), "t.txt");
    EXPECT_EQ(t.FindLabel("start"), 1);  // the first of two wins
    EXPECT_EQ(t.FindLabel("end"), 2);    // a label at the end points past the last statement
    EXPECT_EQ(t.FindLabel("Start"), -1);
    std::string_view text;
    uint32_t line = 0;
    ASSERT_TRUE(t.GetStatement(1, &text, &line));
    EXPECT_EQ(text, "<KW>");
    EXPECT_FALSE(t.GetStatement(2, &text, &line));
    EXPECT_FALSE(t.GetStatement(-1, &text, &line));
}

TEST(SplitTest, OverlongStatements) {
    ResetDataErrors();
    CScriptText t;
    // A text run longer than a statement continues in the next, cut between characters.
    std::string run;
    for (int i = 0; i < 700; ++i) run += "\x82\xA0";  // 1400 bytes of full-width characters
    t.Split(run + "<KW>", "long.txt");
    ASSERT_EQ(t.StatementCount(), 3u);
    EXPECT_EQ(t.Statement(0).size(), 1022u);
    EXPECT_EQ(t.Statement(0).size() + t.Statement(1).size(), 1400u);
    EXPECT_EQ(t.Statement(2), "<KW>");
    // A command longer than a statement is dropped with a message naming file and line.
    t.Split("<A>\r\n<Mov " + std::string(2000, 'x') + ">\r\n<B>", "long.txt");
    ASSERT_EQ(t.StatementCount(), 2u);
    EXPECT_EQ(t.Statement(1), "<B>");
    EXPECT_NE(LastDataError().find("long.txt(2)"), std::string::npos) << LastDataError();
}

TEST(SplitTest, MalformedCommandReportsLine) {
    ResetDataErrors();
    CScriptText t;
    t.Split(GameText("<A>\n<B>\n<C"), "bad.txt");
    EXPECT_EQ(t.StatementCount(), 2u);
    EXPECT_NE(LastDataError().find("bad.txt(3)"), std::string::npos) << LastDataError();
}

TEST(KwOrdinalTest, CountsWaitsBeforePosition) {
    CScriptText t;
    t.Split(GameText("<KW><KW>text<KW><kw>#<KW>"), "t.txt");
    // Statements: 0 <KW>, 1 <KW>, 2 text, 3 <KW>, 4 <kw>, 5 #, 6 <KW>
    EXPECT_EQ(t.KwOrdinal(0), 0);
    EXPECT_EQ(t.KwOrdinal(1), 1);  // after the first wait
    EXPECT_EQ(t.KwOrdinal(2), 2);  // two adjacent waits get their own ordinals
    EXPECT_EQ(t.KwOrdinal(4), 3);
    EXPECT_EQ(t.KwOrdinal(5), 4);   // lower case counts: the parser runs it as KW
    EXPECT_EQ(t.KwOrdinal(7), -1);  // an end marker before the position
    EXPECT_EQ(t.KwOrdinal(1000), -1);
}

}  // namespace
