// The mouse state: positions from moves, and the capture that follows the buttons.
#include <gtest/gtest.h>

#include "platform/window.h"
#include "task/mouse.h"

using namespace tessaroy;

namespace {

// Sends mouse messages straight to the window procedure and checks the reported position and
// capture window. That state outlives a single test, so the fixture resets it before each one. The
// window handle is a made-up non-null number, which the tests compare with what GetCapture
// returns.
WindowHandle Wnd() {
    return reinterpret_cast<WindowHandle>(uintptr_t{0x2000});
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseCapture();
        SetMousePosForTest(0, 0);
    }
    void TearDown() override { ReleaseCapture(); }
    void Send(uint32_t msg, int x, int y) {
        EXPECT_EQ(Mouse().WndProc(Wnd(), msg, 0, MakePointParam(x, y)), 0);
    }
};

TEST_F(MouseTest, AMoveSetsThePositionAndNothingElseDoes) {
    Send(WM_MOUSEMOVE, 123, 456);
    EXPECT_EQ(GetMousePos(), std::make_pair(123, 456));
    Send(WM_LBUTTONDOWN, 5, 6);
    Send(WM_LBUTTONDBLCLK, 7, 8);
    EXPECT_EQ(GetMousePos(), std::make_pair(123, 456));
}

TEST_F(MouseTest, ADragOutsideTheWindowKeepsReportingUntilTheRelease) {
    Send(WM_LBUTTONDOWN, 400, 300);
    EXPECT_EQ(GetCapture(), Wnd());
    Send(WM_MOUSEMOVE, 950, 700);
    EXPECT_EQ(GetMousePos(), std::make_pair(950, 700));
    // Left of and above the client area: the unsigned 16-bit reading.
    Send(WM_MOUSEMOVE, -3, -1);
    // Packed into 16 bits, -3 is 0xFFFD and reads back as 65533; -1 is 0xFFFF, or 65535.
    EXPECT_EQ(GetMousePos(), std::make_pair(65533, 65535));
    Send(WM_LBUTTONUP, -3, -1);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MouseTest, ReleasingAnyButtonEndsTheCapture) {
    Send(WM_RBUTTONDOWN, 1, 1);
    EXPECT_EQ(GetCapture(), Wnd());
    // Releases are not matched to the pressed button: a left release drops the capture that the
    // right press took.
    Send(WM_LBUTTONUP, 1, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    Send(WM_LBUTTONDOWN, 1, 1);
    Send(WM_RBUTTONUP, 1, 1);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
