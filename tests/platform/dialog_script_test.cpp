// Scripted dialog lines: the input file's form, and a headless dialog driven by the lines
// waiting when it opens, ending as cancelled when they run out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog_script.h"
#include "platform/input_script.h"
#include "platform/window.h"

using namespace tessaroy;

namespace {

// Follows a scripted dialog line from the input text to a dialog's callbacks: ParseInputScript
// keeps the text, ParseDialogLine splits it into action and argument, and RunDialog hands queued
// lines to run.scripted until run.closed answers true. The queue outlives a single RunDialog call,
// so lines left by one dialog go to the next.
TEST(DialogScript, InputLinesKeepTheirTextAndFrame) {
    std::string error;
    auto parsed = ParseInputScript("5 dialog comment 雨の  日\n6 key RETURN\n", &error);
    ASSERT_TRUE(parsed) << error;
    // One entry for the dialog line and two for the key, its press and its release.
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[0].message, 0u);
    EXPECT_EQ((*parsed)[0].frame, 5u);
    DialogLine line = ParseDialogLine((*parsed)[0].dialog);
    EXPECT_EQ(line.action, "comment");
    EXPECT_EQ(line.argument, "雨の  日");
    EXPECT_FALSE(ParseInputScript("5 dialog\n", &error));
}

TEST(DialogScript, AHeadlessDialogTakesTheWaitingLinesThenCancels) {
    ASSERT_TRUE(InitPlatformVideo(true));
    ClearDialogLines();
    QueueDialogLine("Select 3");
    QueueDialogLine("unknown");
    QueueDialogLine("act");
    QueueDialogLine("select 9");  // for the next dialog
    std::vector<std::string> seen;
    bool closed = false, cancelled = false;
    DialogRun run;
    run.scripted = [&](const DialogLine& l) {
        seen.push_back(l.action + ":" + l.argument);
        if (l.action == "act") closed = true;
        return l.action != "unknown";
    };
    run.closed = [&] { return closed; };
    run.cancel = [&] { cancelled = closed = true; };
    run.name = "test";
    EXPECT_TRUE(RunDialog(nullptr, run));
    // Refusing "unknown" does not end the dialog; "act" does, which leaves "select 9" in the
    // queue.
    EXPECT_EQ(seen, (std::vector<std::string>{"select:3", "unknown:", "act:"}));
    EXPECT_FALSE(cancelled);
    // The callbacks hold this flag by reference, so without the reset the second dialog would
    // already count as closed.
    closed = false;
    seen.clear();
    EXPECT_TRUE(RunDialog(nullptr, run));
    EXPECT_EQ(seen, (std::vector<std::string>{"select:9"}));
    EXPECT_TRUE(cancelled);
    ShutdownPlatformVideo();
}

}  // namespace
