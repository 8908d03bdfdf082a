// The backlog: the ring of 100 entries, opening and closing, the keys, the wheel, the scroll
// bar, the voice buttons, and what it draws over the darkened screen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "effects/surface_ops.h"
#include "gfx/surface_fixture.h"
#include "script/script_state.h"
#include "script/system_data.h"
#include "support/cp932_text.h"
#include "task/mouse.h"
#include "text/history.h"
#include "text/message_page.h"

using namespace tessaroy;

namespace {

FontRecord Font() {
    FontRecord f{};
    f.r = f.g = f.b = 255;
    f.x0 = 30;
    f.y0 = 40;
    f.cellWidth = f.cellHeight = 25;
    return f;
}

struct Story {
    std::unique_ptr<ScriptState> state = std::make_unique<ScriptState>();
    Story() { ResetScriptState(*state); }
    MessagePage& Page() { return state->pages[0]; }
    // Text appended to the page, then the click wait: the entry, and the segment moves on.
    void Read(CHistory& h, const std::string& utf8, const char* voice = nullptr,
              const char* speaker = nullptr) {
        ClearPage(Page());
        AppendText(Page(), Font(), GameText(utf8));
        if (voice) std::strcpy(Page().voiceNames[1], voice);
        if (speaker) std::strcpy(Page().speakerName, speaker);
        h.AddEntry(*state);
        Page().segmentStart = Page().cellCount;
    }
};

std::string EntryText(const HistoryEntry& e) {
    std::string s;
    for (int i = 0; i < e.page.cellCount; ++i) s += e.page.cells[i].ch;
    return s;
}

TEST(HistoryRing, KeepsTheTextSinceTheLastWaitLaidOutFromTheOrigin) {
    auto h = std::make_unique<CHistory>();
    Story story;
    ClearPage(story.Page());
    AppendText(story.Page(), Font(), GameText("一行目"));
    story.Page().segmentStart = story.Page().cellCount;
    AppendText(story.Page(), Font(), GameText("二行目"));
    std::strcpy(story.Page().voiceNames[0], "v001.ogg");
    h->AddEntry(*story.state);
    ASSERT_EQ(h->Ring().Count(), 1);
    const HistoryEntry& e = h->Ring().Entry(0);
    EXPECT_EQ(EntryText(e), GameText("二行目"));
    EXPECT_STREQ(e.page.voiceNames[0], "v001.ogg");
    // Laid out again from (0, 0), not from the window's origin.
    EXPECT_EQ(e.page.cells[0].x, 0);
    EXPECT_LT(e.page.cells[0].y, 10);
    EXPECT_GT(e.page.extentHeight, 0);
    EXPECT_EQ(e.window, 0);
}

TEST(HistoryRing, TheHundredAndFirstEntryReplacesTheOldest) {
    auto h = std::make_unique<CHistory>();
    Story story;
    for (int i = 0; i < 101; ++i) story.Read(*h, "頁" + std::to_string(i));
    EXPECT_EQ(h->Ring().Count(), 100);
    EXPECT_EQ(h->Ring().WriteIndex(), 1);
    EXPECT_EQ(EntryText(h->Ring().Entry(0)), GameText("頁1"));
    EXPECT_EQ(EntryText(h->Ring().Entry(99)), GameText("頁100"));
    // Positions stay inside the ring while the write index is below count - k.
    for (int k = 0; k < 100; ++k) {
        EXPECT_GE(h->Ring().RingIndex(k), 0);
        EXPECT_LT(h->Ring().RingIndex(k), 100);
    }
}

class BacklogTest : public SurfaceTest {
public:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat8888);
        ASSERT_EQ(screen.Create(800, 600), 0);
        Fill(screen, 0, 0, 800, 600, 200, 100, 50);
        // The system picture: voice buttons at (40, 65) and (40, 85), scroll-bar parts in
        // column 0 and 20 (plain colours, no green).
        ASSERT_EQ(picture.Create(80, 160), 0);
        Fill(picture, 0, 0, 80, 160, 10, 20, 30);
        Fill(picture, 40, 65, 20, 20, 250, 0, 250);
        Fill(picture, 40, 85, 20, 20, 0, 0, 250);
        SetSystemDefaults(system, 0);
        HistoryWiring w;
        w.screen = &screen;
        w.systemPicture = &picture;
        w.system = &system;
        w.suspendGame = [this](bool on) { suspended.push_back(on); };
        w.runPendingCommand = [this] { return pendingCommands > 0 && pendingCommands-- > 0; };
        history->SetWiring(w);
    }
    void Fill5() {
        for (int i = 0; i < 5; ++i)
            story.Read(*history, "頁" + std::to_string(i), i == 3 ? "v003.ogg" : nullptr);
    }
    void Key(uint32_t vk) { history->WndProc(nullptr, WM_KEYUP, vk, 0); }
    void Click(int x, int y) {
        SetMousePosForTest(x, y);
        history->WndProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(x, y));
        history->Frame();
        history->WndProc(nullptr, WM_LBUTTONUP, 0, MakePointParam(x, y));
        history->Frame();
    }
    uint32_t At(int x, int y) { return PixelAt(screen.GetPixelView(), x, y); }

    CDirectDrawSurface screen, picture;
    SystemData system{};
    std::unique_ptr<CHistory> history = std::make_unique<CHistory>();
    Story story;
    std::vector<bool> suspended;
    int pendingCommands = 0;
};

TEST_F(BacklogTest, WithoutEntriesNothingOpens) {
    EXPECT_FALSE(history->Open());
    EXPECT_FALSE(history->IsOpen());
    EXPECT_TRUE(suspended.empty());
}

TEST_F(BacklogTest, OpensAtTheNewestEntryAndPageUpRevealsOlderOnesAbove) {
    Fill5();
    ASSERT_TRUE(history->Open());
    EXPECT_EQ(suspended, std::vector<bool>{true});
    EXPECT_EQ(history->Top(), 4);
    EXPECT_DOUBLE_EQ(history->ThumbUnit(), 514.0 / 5);
    history->Frame();
    ASSERT_EQ(history->ShownCount(), 1);
    EXPECT_EQ(history->ShownAt(0).ring, 4);
    EXPECT_EQ(history->ShownAt(0).y, 0);
    for (int i = 0; i < 4; ++i) Key(VK_PRIOR);
    Key(VK_PRIOR);  // at the oldest: stays
    history->Frame();
    EXPECT_EQ(history->Top(), 0);
    ASSERT_EQ(history->ShownCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(history->ShownAt(i).ring, i);
    for (int i = 1; i < 5; ++i) EXPECT_GT(history->ShownAt(i).y, history->ShownAt(i - 1).y);
    // Only the entry with a voice has a button, and its text moved down for it.
    EXPECT_TRUE(history->ShownAt(3).voice);
    EXPECT_FALSE(history->ShownAt(2).voice);
    EXPECT_STREQ(history->ShownAt(3).voiceName, "v003.ogg");
}

TEST_F(BacklogTest, DrawsOverTheDarkenedScreenWithTheScrollBar) {
    Fill5();
    system.windowRed = 0;
    system.windowGreen = 0;
    system.windowBlue = 0;
    system.windowAlpha = 128;
    const uint32_t before = At(400, 500);
    ASSERT_TRUE(history->Open());
    Key(VK_PRIOR);
    Key(VK_PRIOR);
    history->Frame();
    const uint32_t after = At(400, 500);
    EXPECT_NE(before, after);
    EXPECT_LT(after & 0xFF0000, before & 0xFF0000);  // darker
    // The scroll bar's top arrow from the system picture.
    EXPECT_EQ(At(785, 5), 0x0A141Eu);
    // The voice button of entry 3 (the second shown), in its resting picture.
    const CHistory::Shown& s = history->ShownAt(1);
    ASSERT_TRUE(s.voice);
    EXPECT_EQ(At(s.x + 12, s.y + 12), 0xFA00FAu);
    // Closing puts the screen back as it was.
    Key(VK_RETURN);
    history->Frame();
    EXPECT_FALSE(history->IsOpen());
    EXPECT_EQ(At(400, 500), before);
    EXPECT_EQ(suspended, (std::vector<bool>{true, false}));
}

TEST_F(BacklogTest, WaysOfClosing) {
    struct Case {
        const char* what;
        std::function<void(BacklogTest&)> act;
        bool closes;
    };
    const Case cases[] = {
        {"page down at the newest", [](BacklogTest& t) { t.Key(VK_NEXT); }, true},
        {"wheel down at the newest",
         [](BacklogTest& t) {
             t.history->WndProc(nullptr, WM_MOUSEWHEEL, uintptr_t{0xFF88} << 16, 0);
         },
         true},
        {"wheel up",
         [](BacklogTest& t) {
             t.history->WndProc(nullptr, WM_MOUSEWHEEL, uintptr_t{120} << 16, 0);
         },
         false},
        {"right click", [](BacklogTest& t) { t.history->WndProc(nullptr, WM_RBUTTONUP, 0, 0); },
         true},
        {"enter", [](BacklogTest& t) { t.Key(VK_RETURN); }, true},
        {"click away from the controls", [](BacklogTest& t) { t.Click(400, 300); }, true},
        {"click on an arrow", [](BacklogTest& t) { t.Click(790, 30); }, false},
        {"a release whose press opened the backlog",
         [](BacklogTest& t) { t.history->WndProc(nullptr, WM_LBUTTONUP, 0, 0); }, false},
    };
    Fill5();
    for (const Case& c : cases) {
        ASSERT_TRUE(history->Open()) << c.what;
        c.act(*this);
        history->Frame();
        history->Frame();
        EXPECT_EQ(!history->IsOpen(), c.closes) << c.what;
        history->Close();
    }
}

TEST_F(BacklogTest, ScrollBarPartsMoveTheTop) {
    for (int i = 0; i < 20; ++i) story.Read(*history, "頁" + std::to_string(i));
    ASSERT_TRUE(history->Open());
    EXPECT_EQ(history->Top(), 19);
    Click(790, 10);  // top arrow: five up
    EXPECT_EQ(history->Top(), 14);
    Click(790, 30);  // upper arrow: one up
    EXPECT_EQ(history->Top(), 13);
    Click(790, 50);  // track above the thumb: one up
    EXPECT_EQ(history->Top(), 12);
    Click(790, 590);  // bottom arrow: five down
    EXPECT_EQ(history->Top(), 17);
    Click(790, 570);  // lower arrow
    EXPECT_EQ(history->Top(), 18);
    // Dragging the thumb: held, then moved to the top of the track.
    const int thumb = static_cast<int>(18 * history->ThumbUnit() + 40) + 2;
    SetMousePosForTest(790, thumb);
    history->WndProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    history->Frame();
    EXPECT_EQ(history->HeldPart(), CHistory::kThumb);
    SetMousePosForTest(500, 48 + static_cast<int>(3 * history->ThumbUnit()) + 1);
    history->Frame();
    EXPECT_EQ(history->Top(), 3);
    history->WndProc(nullptr, WM_LBUTTONUP, 0, 0);
    history->Frame();
    EXPECT_TRUE(history->IsOpen());
    EXPECT_EQ(history->HeldPart(), CHistory::kNone);
}

TEST_F(BacklogTest, AVoiceButtonAsksForItsVoiceWithoutClosing) {
    Fill5();
    ASSERT_TRUE(history->Open());
    Key(VK_PRIOR);  // entry 3 at the top
    history->Frame();
    const CHistory::Shown& s = history->ShownAt(0);
    ASSERT_TRUE(s.voice);
    Click(s.x + 15, s.y + 15);
    EXPECT_TRUE(history->IsOpen());
    // Asked, then started on the next frame; without a sound device it ends at once.
    EXPECT_EQ(history->VoiceRequest(), 2);
    history->Frame();
    EXPECT_EQ(history->VoiceRequest(), 0);
    EXPECT_EQ(history->PlayingEntry(), 3);
    history->Frame();
    EXPECT_EQ(history->PlayingEntry(), -1);
    // The button's edge is not the button.
    EXPECT_EQ(history->HitTest(s.x + 8, s.y + 15), CHistory::kNone);
}

TEST_F(BacklogTest, APendingSystemCommandComesFirst) {
    Fill5();
    ASSERT_TRUE(history->Open());
    pendingCommands = 1;
    SetMousePosForTest(790, 30);
    history->WndProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    history->Frame();  // the command; the press waits
    EXPECT_EQ(history->Top(), 4);
    history->Frame();
    EXPECT_EQ(history->Top(), 3);
}

}  // namespace
