// The message queue: order, the quit request after posted messages, coalescing of moves and
// paints, and the default handling of the close command.
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaroy;

namespace {

// Makes fake window handles from small numbers, so the queue and the dispatch can be tested
// without real windows. Posted messages wait until PeekMessage takes them, while SendMessage
// reaches the registered procedure at once, and both procedures here log what arrives in g_seen.
// The queue and that log are shared by all the tests, so SetUp resets both.
WindowHandle W(uintptr_t n) {
    return reinterpret_cast<WindowHandle>(n);
}

std::vector<uint32_t> g_seen;
intptr_t Proc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) {
    g_seen.push_back(msg);
    return 0;
}
// Logs before passing the message on, so whatever DefWindowProc sends back to this window is
// listed after the message that caused it.
intptr_t DefaultingProc(WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    g_seen.push_back(msg);
    return DefWindowProc(w, msg, wp, lp);
}

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMessageQueue();
        g_seen.clear();
    }
    void TearDown() override { ResetMessageQueue(); }
    // Takes messages until the queue is empty or the quit request has come out, and returns their
    // numbers in order.
    std::vector<uint32_t> Drain() {
        std::vector<uint32_t> out;
        Message m;
        while (PeekMessage(&m, true)) {
            out.push_back(m.message);
            if (m.message == WM_QUIT) break;
        }
        return out;
    }
};

TEST_F(MessageQueueTest, QuitComesOnceThePostedMessagesAreTaken) {
    PostMessage(W(1), WM_USER, 0, 0);
    // Posted before the last message, yet handed out after it.
    PostQuitMessage(3);
    PostMessage(W(1), WM_USER + 1, 0, 0);
    Message m;
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(m.message, WM_USER) << "looking does not take";
    EXPECT_EQ(Drain(), (std::vector<uint32_t>{WM_USER, WM_USER + 1, WM_QUIT}));
    EXPECT_FALSE(PeekMessage(&m, true)) << "the quit request is handed out once";
}

TEST_F(MessageQueueTest, MovesAndPaintsDoNotPileUp) {
    PostMessage(W(1), WM_MOUSEMOVE, 0, MakePointParam(1, 1));
    PostMessage(W(1), WM_MOUSEMOVE, 0, MakePointParam(2, 2));
    PostMessage(W(1), WM_PAINT, 0, 0);
    PostMessage(W(1), WM_MOUSEMOVE, MK_LBUTTON, MakePointParam(3, 3));
    PostMessage(W(1), WM_MOUSEMOVE, 0, MakePointParam(4, 4));  // other key state: kept apart
    PostMessage(W(1), WM_PAINT, 0, 0);
    PostMessage(W(2), WM_MOUSEMOVE, 0, MakePointParam(5, 5));
    std::vector<std::pair<uint32_t, intptr_t>> got;
    Message m;
    while (PeekMessage(&m, true)) got.emplace_back(m.message, m.lParam);
    // The move to 2,2 replaced the one to 1,1, as window and key state match. The move to 3,3 has
    // the button down and stays apart, the second paint merged into the first, and the last move
    // belongs to another window.
    EXPECT_EQ(got,
              (std::vector<std::pair<uint32_t, intptr_t>>{{WM_MOUSEMOVE, MakePointParam(2, 2)},
                                                          {WM_PAINT, 0},
                                                          {WM_MOUSEMOVE, MakePointParam(3, 3)},
                                                          {WM_MOUSEMOVE, MakePointParam(4, 4)},
                                                          {WM_MOUSEMOVE, MakePointParam(5, 5)}}));
}

TEST_F(MessageQueueTest, TheCloseCommandDestroysTheWindowThroughTheDefaultHandling) {
    RegisterWindowProc(W(7), &DefaultingProc);
    PostMessage(W(7), WM_USER, 0, 0);
    SendMessage(W(7), WM_SYSKEYDOWN, VK_F4, 1 << 29);  // Alt+F4
    // Each message leads to the next through the default handling: Alt+F4 becomes the close
    // command, that becomes WM_CLOSE, and that destroys the window. The posted WM_USER is missing
    // because it was still queued.
    EXPECT_EQ(g_seen, (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(W(7)));
    EXPECT_EQ(QueuedMessageCount(), 0u) << "messages for a destroyed window are dropped";
}

TEST_F(MessageQueueTest, DispatchReachesOnlyLiveWindowsAndPropsFollowTheWindow) {
    RegisterWindowProc(W(8), &Proc);
    SetWindowProp(W(8), "KVT_CLASS", W(99));
    EXPECT_EQ(GetWindowProp(W(8), "KVT_CLASS"), W(99));
    DispatchMessage(Message{W(8), WM_USER, 0, 0});
    DispatchMessage(Message{W(9), WM_USER, 0, 0});
    DispatchMessage(Message{nullptr, WM_USER, 0, 0});
    // Only the message for window 8 arrived: 9 was never registered and the last had no window.
    EXPECT_EQ(g_seen, (std::vector<uint32_t>{WM_USER}));
    EXPECT_TRUE(DestroyWindow(W(8)));
    // Destroying the window drops its properties, and a second destroy finds no window and answers
    // false.
    EXPECT_EQ(GetWindowProp(W(8), "KVT_CLASS"), nullptr);
    EXPECT_FALSE(DestroyWindow(W(8)));
}

}  // namespace
