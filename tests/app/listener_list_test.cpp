// The listener list: order, answers that hide a message, removal during a dispatch,
// re-registration and the persistent flag.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "task/kvt_window.h"

using namespace tessaroy;

namespace {

std::vector<std::string> g_seen;

class Recorder : public CMsgListener {
public:
    explicit Recorder(std::string tag, int32_t answer = 0)
        : m_tag(std::move(tag)), m_answer(answer) {}
    int32_t WndProc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) override {
        g_seen.push_back(m_tag + ":" + std::to_string(msg));
        if (onMessage) onMessage(msg);
        return m_answer;
    }
    std::function<void(uint32_t)> onMessage;

private:
    std::string m_tag;
    int32_t m_answer;
};

// A window handle of no real window, with a procedure that records what the default handling
// sends to it.
WindowHandle FakeWindow() {
    return reinterpret_cast<WindowHandle>(uintptr_t{0x1000});
}
std::vector<uint32_t> g_procSeen;
intptr_t RecordingProc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) {
    g_procSeen.push_back(msg);
    return 0;
}

class ListenerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_procSeen.clear();
        RegisterWindowProc(FakeWindow(), &RecordingProc);
    }
    void TearDown() override { UnregisterWindowProc(FakeWindow()); }
    CListenerList list;
};

constexpr uint32_t kMsg = WM_USER + 1;

TEST_F(ListenerListTest, OffersInRegistrationOrderUntilOneAnswers) {
    Recorder a("a"), b("b", 7), c("c");
    list.Register(&a, 1);
    list.Register(&b, 0);
    list.Register(&c, 0);
    EXPECT_EQ(list.Dispatch(FakeWindow(), kMsg, 0, 0, false), 7);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025", "b:1025"}));
}

TEST_F(ListenerListTest, AnAnswerKeepsTheMessageFromTheDefaultHandling) {
    Recorder quiet("q"), taker("t", 1);
    list.Register(&quiet, 1);
    // Nobody answers: the close command goes on to the default handling, which sends WM_CLOSE.
    list.Dispatch(FakeWindow(), WM_SYSCOMMAND, SC_CLOSE, 0, false);
    EXPECT_EQ(g_procSeen, (std::vector<uint32_t>{WM_CLOSE}));
    g_procSeen.clear();
    // A dialog's list never falls through to the default handling.
    list.Dispatch(FakeWindow(), WM_SYSCOMMAND, SC_CLOSE, 0, true);
    EXPECT_TRUE(g_procSeen.empty());
    list.Register(&taker, 1);
    EXPECT_EQ(list.Dispatch(FakeWindow(), WM_SYSCOMMAND, SC_CLOSE, 0, false), 1);
    EXPECT_TRUE(g_procSeen.empty());
}

TEST_F(ListenerListTest, MutedAndRemovedListenersAreSkipped) {
    Recorder a("a"), b("b"), c("c");
    list.Register(&a, 1);
    list.Register(&b, 0);
    list.Register(&c, 0);
    b.SetMute(1);
    c.SetRemoved(1);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025"}));
    // The removed one was dropped at the end of the dispatch; the muted one stays.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Contains(&b));
    EXPECT_FALSE(list.Contains(&c));
    EXPECT_EQ(c.Removed(), 0);
}

TEST_F(ListenerListTest, RemovalDuringADispatchTakesEffectAtOnceAndDropsAtTheEnd) {
    Recorder a("a"), b("b"), c("c");
    a.onMessage = [&](uint32_t) { b.SetRemoved(1); };
    list.Register(&a, 1);
    list.Register(&b, 0);
    list.Register(&c, 0);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025", "c:1025"}));
    EXPECT_EQ(list.Count(), 2);
}

// A listener destroyed while listed (a killed task deleted by the task list before the next
// message, or one deleted by a listener during a dispatch) is never reached again.
TEST_F(ListenerListTest, ADestroyedListenerLeavesTheList) {
    Recorder a("a"), c("c");
    auto b = std::make_unique<Recorder>("b");
    list.Register(&a, 1);
    list.Register(b.get(), 0);
    list.Register(&c, 0);
    b->SetRemoved(1);
    b.reset();
    EXPECT_EQ(list.Count(), 2);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025", "c:1025"}));

    g_seen.clear();
    auto d = std::make_unique<Recorder>("d");
    a.onMessage = [&](uint32_t) { d.reset(); };
    list.Register(d.get(), 0);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025", "c:1025"}));
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ListenerListTest, NestedDispatchKeepsEntriesUntilTheOutermostEnds) {
    // A listener that opens a modal loop: the nested dispatch runs on the same list while the
    // outer walk is still on it.
    Recorder a("a"), b("b"), c("c");
    bool nested = false;
    a.onMessage = [&](uint32_t msg) {
        if (msg != kMsg || nested) return;
        nested = true;
        b.SetRemoved(1);
        list.Dispatch(FakeWindow(), kMsg + 1, 0, 0, true);
        EXPECT_TRUE(list.Contains(&b)) << "dropped while the outer dispatch still walks the list";
    };
    list.Register(&a, 1);
    list.Register(&b, 0);
    list.Register(&c, 0);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025", "a:1026", "c:1026", "c:1025"}));
    EXPECT_FALSE(list.Contains(&b));
}

TEST_F(ListenerListTest, ReRegistrationKeepsThePlaceAndReEnables) {
    Recorder a("a"), b("b"), c("c");
    list.Register(&a, 1);
    list.Register(&b, 0);
    list.Register(&c, 0);
    EXPECT_EQ(list.Register(&a, 0), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(a.Persistent(), 1) << "re-registering does not change the flag";
    // Marked removed, then registered again before any dispatch: re-enabled in place.
    a.SetRemoved(1);
    list.Register(&a, 1);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a:1025", "b:1025", "c:1025"}));
    // Dropped, then registered again: now it goes to the end.
    a.SetRemoved(1);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    g_seen.clear();
    list.Register(&a, 1);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"b:1025", "c:1025", "a:1025"}));
}

TEST_F(ListenerListTest, DroppingClearsTheMuteOfTransientListenersOnly) {
    Recorder framework("f"), task("t");
    list.Register(&framework, 1);
    list.Register(&task, 0);
    framework.SetMute(1);
    task.SetMute(1);
    framework.SetRemoved(1);
    task.SetRemoved(1);
    list.Dispatch(FakeWindow(), kMsg, 0, 0, true);
    EXPECT_EQ(framework.Mute(), 1);
    EXPECT_EQ(task.Mute(), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListenerListTest, The257thListenerIsRefused) {
    std::vector<std::unique_ptr<Recorder>> many;
    for (int i = 0; i < CListenerList::kMaxListeners; ++i) {
        many.push_back(std::make_unique<Recorder>("x"));
        ASSERT_EQ(list.Register(many.back().get(), 0), 1);
    }
    Recorder extra("extra");
    EXPECT_EQ(list.Register(&extra, 0), 0);
    EXPECT_EQ(list.Count(), CListenerList::kMaxListeners);
    // A full list still re-enables one of its own.
    many[3]->SetRemoved(1);
    EXPECT_EQ(list.Register(many[3].get(), 0), 1);
    EXPECT_EQ(many[3]->Removed(), 0);
}

}  // namespace
