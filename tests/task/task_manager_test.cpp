// The task list: ordering, killing, sweeping and deferred deletion.
#include "task/task_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessaroy;

namespace {

// Drives CTaskManager with small tasks that record what happens to them in this shared trace: a
// tag with the phase number when a phase runs, and a tilde with the tag on destruction. The
// fixture clears the trace before each test and owns the list, and Frame plays one whole frame:
// phase 0, phase 1, then EndFrame. The tests compare the trace, the return codes and the list's
// links with what they expect.
std::vector<std::string> g_trace;

class TraceTask : public CTask {
public:
    explicit TraceTask(std::string tag, bool killInPhase0 = false)
        : m_tag(std::move(tag)), m_kill0(killInPhase0) {
        SetProc(0, &TraceTask::Phase0);
        SetProc(1, &TraceTask::Phase1);
    }
    ~TraceTask() override { g_trace.push_back("~" + m_tag); }

private:
    void Phase0() {
        g_trace.push_back(m_tag + "0");
        // The kill comes from inside the task's own phase, while the list is still being walked.
        if (m_kill0) Kill();
    }
    void Phase1() { g_trace.push_back(m_tag + "1"); }
    std::string m_tag;
    bool m_kill0;
};

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    void Frame() {
        list.RunPhase(0);
        list.RunPhase(1);
        list.EndFrame();
    }
    CTaskManager list;
};

TEST_F(TaskManagerTest, EqualPrioritiesRunInReverseOrderOfAdding) {
    TraceTask a("a"), b("b"), c("c");
    EXPECT_EQ(list.AddTask(&a, 0x80000000u), 0);
    EXPECT_EQ(list.AddTask(&b, 0x80000000u), 0);
    // The lower value runs first, so c leads although it was added last; b and a tie, and the
    // later one goes ahead.
    EXPECT_EQ(list.AddTask(&c, 0x70000000u), 0);
    list.RunPhase(0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c0", "b0", "a0"}));
}

TEST_F(TaskManagerTest, RefusesTailPriorityAndDuplicates) {
    TraceTask a("a");
    EXPECT_EQ(list.AddTask(&a, 0xFFFFFFFFu), 1);
    EXPECT_EQ(list.AddTask(&a, 5), 0);
    // Code 2 means the task is already listed, and the refused call leaves its priority at 5; code
    // 1 above is for the reserved tail priority.
    EXPECT_EQ(list.AddTask(&a, 6), 2);
    EXPECT_EQ(a.Priority(), 5u);
    EXPECT_EQ(list.HasTask(list.Head()), 1);
}

TEST_F(TaskManagerTest, KilledInPhase0SkipsPhase1AndCanBeReaddedAfterSweep) {
    TraceTask a("a", true);
    list.AddTask(&a, 0x80000000u);
    list.RunPhase(0);
    // A killed task stops counting as listed at once, before it is unlinked.
    EXPECT_EQ(list.HasTask(&a), 0);
    list.RunPhase(1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a0"}));
    // No Sweep call is needed here, because running the next phase has already cleared the killed
    // task out.
    EXPECT_EQ(list.AddTask(&a, 0x80000000u), 0);
}

TEST_F(TaskManagerTest, KillAndReaddBeforeSweepIsRefused) {
    TraceTask a("a");
    list.AddTask(&a, 0x80000000u);
    a.Kill();
    EXPECT_EQ(list.AddTask(&a, 0x80000000u), 2);
    list.Sweep();
    EXPECT_EQ(list.AddTask(&a, 0x80000000u), 0);
}

TEST_F(TaskManagerTest, AutoDeleteKilledInPhase0IsDeletedAtEndOfFrame) {
    auto* t = new TraceTask("t", true);
    // The last argument, 1, hands the task to the list, which deletes it; that is why it is made
    // with new.
    list.AddTask(t, 0x80000000u, 1);
    Frame();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t0", "~t"}));
}

// A task killed in phase 1 waits for a frame whose phase 1 queues nothing.
class KillInPhase1 : public CTask {
public:
    KillInPhase1() { SetProc(1, &KillInPhase1::P1); }
    ~KillInPhase1() override { g_trace.push_back("~k"); }
    void P1() { Kill(); }
};

TEST_F(TaskManagerTest, AutoDeleteKilledInPhase1SurvivesUntilNextQuietFrame) {
    list.AddTask(new KillInPhase1, 0x80000000u, 1);
    Frame();
    EXPECT_TRUE(g_trace.empty());
    // The kill has queued the task, but the frame that queued it leaves it alive.
    EXPECT_EQ(list.PendingCount(), 1u);
    Frame();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"~k"}));
}

TEST_F(TaskManagerTest, KillAllEmptiesTheListAndDeletesAutoDeleteTasks) {
    list.KillAll();
    EXPECT_EQ(list.Head()->Next(), list.Tail());
    TraceTask a("a");
    list.AddTask(&a, 7);
    list.AddTask(new TraceTask("d"), 8, 1);
    list.KillAll();
    EXPECT_EQ(list.Head()->Next(), list.Tail());
    // Only the handed-over task is deleted; a lives on the stack and is merely unlinked.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"~d"}));
}

}  // namespace
