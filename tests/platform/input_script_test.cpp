// The input file: each event as the messages a player would have produced, and its errors.
#include "platform/input_script.h"

#include <gtest/gtest.h>

#include "platform/messages.h"

using namespace tessaroy;

namespace {

using M = ScriptedMessage;

// Feeds short scripts to ParseInputScript and compares the messages, clock times or error text it
// gives back. The parser carries state from line to line, namely the pointer position, held
// buttons and keys and the last frame number, so a message can depend on earlier lines. The
// constants here build the lParam expected for key messages.
constexpr intptr_t kDown = 1;
// Bit 30 says the key was down before and bit 31 that it is being released. With the repeat count
// of 1 this makes 3221225473, the number in the msg 257 case below.
constexpr intptr_t kUp = 1 | (intptr_t{1} << 30) | (intptr_t{1} << 31);
constexpr intptr_t kAlt = intptr_t{1} << 29;

TEST(InputScript, EventsBecomeTheirMessages) {
    // The point packs y into the high half and x into the low half: 300 * 65536 + 400 = 19661200,
    // the lParam in the msg 513 case.
    const intptr_t p = MakePointParam(400, 300);
    struct Case {
        const char* line;
        std::vector<M> want;
    };
    // One wheel notch is 120 in the high word of wParam, so -1 gives -120, which is 0xFF88 in 16
    // bits. With no move before it the wheel reports the point 0,0. Key names match in either
    // case: "f12" and "o" give VK_F12 and 'O'.
    const Case cases[] = {
        {"120 click 400 300",
         {{120, WM_MOUSEMOVE, 0, p},
          {120, WM_LBUTTONDOWN, MK_LBUTTON, p},
          {120, WM_LBUTTONUP, 0, p}}},
        {"121 rclick 400 300",
         {{121, WM_MOUSEMOVE, 0, p},
          {121, WM_RBUTTONDOWN, MK_RBUTTON, p},
          {121, WM_RBUTTONUP, 0, p}}},
        {"123 move 100 200", {{123, WM_MOUSEMOVE, 0, MakePointParam(100, 200)}}},
        {"124 key RETURN", {{124, WM_KEYDOWN, VK_RETURN, kDown}, {124, WM_KEYUP, VK_RETURN, kUp}}},
        {"124 key f12", {{124, WM_KEYDOWN, VK_F12, kDown}, {124, WM_KEYUP, VK_F12, kUp}}},
        {"124 key o", {{124, WM_KEYDOWN, 'O', kDown}, {124, WM_KEYUP, 'O', kUp}}},
        {"126 alt RETURN",
         {{126, WM_SYSKEYDOWN, VK_RETURN, kDown | kAlt},
          {126, WM_SYSKEYUP, VK_RETURN, kUp | kAlt}}},
        {"127 wheel -1", {{127, WM_MOUSEWHEEL, uintptr_t{0xFF88} << 16, MakePointParam(0, 0)}}},
        {"128 command 40011", {{128, WM_COMMAND, 40011, 0}}},
        {"129 close  # the close box", {{129, WM_SYSCOMMAND, SC_CLOSE, 0}}},
        {"130 msg 513 1 19661200  # as a recording writes it",
         {{130, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(400, 300)}}},
        {"131 msg 257 13 3221225473", {{131, WM_KEYUP, VK_RETURN, kUp}}},
        {"# nothing\n\n", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto got = ParseInputScript(c.line, &error);
        ASSERT_TRUE(got) << c.line << ": " << error;
        EXPECT_EQ(*got, c.want) << c.line;
    }
}

TEST(InputScript, HeldButtonsAndKeysShowInLaterMessages) {
    auto got = ParseInputScript(
        "1 down 10 20\n2 move 30 40\n3 keydown CONTROL\n4 up\n5 wheel 1\n6 keyup CONTROL\n7 move 1 "
        "1\n",
        nullptr);
    ASSERT_TRUE(got);
    const intptr_t a = MakePointParam(10, 20), b = MakePointParam(30, 40);
    // "up" and "wheel" name no point, so they use the last one, 30,40. The button shows in the
    // move while it is held and is gone from its own release, where CONTROL shows instead. Key
    // messages carry the key code in wParam, so held state never appears there.
    std::vector<M> want = {
        {1, WM_MOUSEMOVE, 0, a},
        {1, WM_LBUTTONDOWN, MK_LBUTTON, a},
        {2, WM_MOUSEMOVE, MK_LBUTTON, b},
        {3, WM_KEYDOWN, VK_CONTROL, kDown},
        {4, WM_LBUTTONUP, MK_CONTROL, b},
        {5, WM_MOUSEWHEEL, (uintptr_t{120} << 16) | MK_CONTROL, b},
        {6, WM_KEYUP, VK_CONTROL, kUp},
        {7, WM_MOUSEMOVE, 0, MakePointParam(1, 1)},
    };
    EXPECT_EQ(*got, want);
}

TEST(InputScript, RecordedTimesAreKeptWithTheirFrame) {
    auto got = ParseInputScript("0 start 5000\n3 clock 5034 5035\n", nullptr);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_TRUE((*got)[0].clockStart);
    EXPECT_EQ((*got)[0].clock, std::vector<uint32_t>{5000});
    EXPECT_EQ((*got)[1].frame, 3u);
    EXPECT_FALSE((*got)[1].clockStart);
    EXPECT_EQ((*got)[1].clock, (std::vector<uint32_t>{5034, 5035}));
}

TEST(InputScript, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers count from 1. Coordinates must fit a signed 16-bit half of the packed point, so
    // 40000 is refused, and a command id must fit 16 bits, so 70000 is too.
    const Case cases[] = {
        {"5 click 1", "line 1: click needs X Y"},
        {"1 move 0 0\nx click 1 2", "line 2: bad frame number x"},
        {"9 close\n3 close", "line 2: frame 3 comes after frame 9"},
        {"1 key NOSUCH", "line 1: key needs a key name"},
        {"1 jump", "line 1: unknown event jump"},
        {"1 move 40000 0", "line 1: move needs X Y"},
        {"1 command 70000", "line 1: command needs an id"},
        {"1", "line 1: expected FRAME EVENT"},
        {"1 msg 513 1", "line 1: msg needs MESSAGE WPARAM LPARAM"},
        {"1 clock 10 x", "line 1: clock needs times in milliseconds"},
        {"0 start 1 2", "line 1: start needs one time"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
