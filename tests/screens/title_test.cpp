// The title screen on the virtual clock: the opening's steps with and without the movie, skips
// of its fades and pauses, the menu under scripted mouse and keyboard input, the menu's actions,
// and a game whose title pictures are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/app_text.h"
#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "screens/game_title.h"
#include "support/bmp_writer.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

// Gives a picture of a single colour, so any one pixel is enough to tell which picture is on the
// screen.
std::vector<uint8_t> Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    BmpPicture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.SetPixel(x, y, r, g, b);
    return WriteBmp(p);
}

// The button sheet: state 0 red, 1 green, 2 blue, opaque.
std::vector<uint8_t> Buttons() {
    // Three states, 190 pixels wide each, make up the 570 columns; the last argument gives the
    // picture an alpha channel.
    BmpPicture p(570, 420, true);
    for (int32_t y = 0; y < 420; ++y)
        for (int32_t x = 0; x < 570; ++x) {
            // Column 189 is still state 0, column 190 begins state 1 and column 569 belongs to
            // state 2.
            const int32_t s = x / 190;
            p.SetPixel(x, y, s == 0 ? 200 : 0, s == 1 ? 200 : 0, s == 2 ? 200 : 0);
            // Full opacity keeps the title picture from mixing into the button colours that the
            // tests compare exactly.
            p.SetAlpha(x, y, 255);
        }
    return WriteBmp(p);
}

// The expected colours as 0xRRGGBB: kBrand and kTitle1 repeat what UsePictures paints, and kState
// is indexed by the state in the button sheet, where 200 is 0xC8.
constexpr uint32_t kBrand = 0xC80030;
constexpr uint32_t kTitle1 = 0x646464;
constexpr uint32_t kState[3] = {0xC80000, 0x00C800, 0x0000C8};

// Drives the title screen without a player. Input goes in through m_x, m_y and Send, time passes
// through Frame, and results are read from the step counter, the screen and m_log, which keeps the
// callbacks' order.
class TitleTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat8888);
        SetCurrentClock(&m_clock);
        UsePictures(true);
        ASSERT_EQ(m_screen.Create(800, 600), 0);
        // A black start gives the opening's fades a known picture to begin from.
        Fill(m_screen, 0, 0, 800, 600, 0, 0, 0);
        TransitionContext tc;
        tc.tasks = &m_tasks;
        tc.listeners = &m_listeners;
        // The archive is looked up at each call, so UsePictures can replace it after the
        // transitions were built.
        tc.pictures = [this] { return m_archive->get(); };
        m_set = std::make_unique<CTransitions>(tc);
    }
    // The title is destroyed before the tasks, listeners and transitions its context points at,
    // and the archive is unregistered while it still exists.
    void TearDown() override {
        m_title.reset();
        m_tasks.KillAll();
        m_set.reset();
        m_screen.Release();
        DirectDrawManager().SetPictureArchive(nullptr);
        SetCurrentClock(nullptr);
        SurfaceTest::TearDown();
    }

    void UsePictures(bool all) {
        std::vector<ArchiveEntryData> e;
        if (all) {
            e = {{Sjis("ブランドロゴ.bmp"), Solid(800, 600, 0xC8, 0, 0x30)},
                 {Sjis("KVTロゴ.bmp"), Solid(800, 600, 0, 0, 0xC8)},
                 {"titlemenu000.bmp", Solid(800, 600, 0x20, 0x40, 0x20)},
                 {"titlemenu001.bmp", Solid(800, 600, 0x64, 0x64, 0x64)},
                 {"title_parts.bmp", Buttons()}};
        } else {
            // The archive exists but holds none of the title's pictures, so each lookup of them
            // fails by name.
            e = {{"other.bmp", Solid(4, 4, 1, 2, 3)}};
        }
        // Assigning m_archive destroys the old archive, so the manager must drop its pointer first
        // and get the new one afterwards.
        DirectDrawManager().SetPictureArchive(nullptr);
        m_archive = std::make_unique<PictureArchive>(e);
        DirectDrawManager().SetPictureArchive(m_archive->get());
    }

    // Builds the title but does not start it. Both movie and m_withGame are fixed at this point,
    // so m_withGame has to be set before the call; m_loadAnswer, m_first and m_second are read
    // only when the title asks.
    void Make(bool movie = false) {
        TitleContext c;
        c.tasks = &m_tasks;
        c.listeners = &m_listeners;
        c.transitions = m_set.get();
        c.screen = [this] { return &m_screen; };
        // Returning false tells the title that there is no movie to wait for. Otherwise its link
        // becomes the target of m_movie, and the opening waits until a test calls
        // m_movie.Notify().
        c.startMovie = [this, movie](CEffectLink& waiter) {
            ++m_movieAsked;
            if (!movie) return false;
            m_movie.SetTarget(&waiter);
            return true;
        };
        // Only the two ending flags are known here; any other name gives -1.
        c.getVar = [this](const std::string& n) {
            if (n == "g_1st_end") return m_first;
            if (n == "g_2nd_end") return m_second;
            return -1;
        };
        c.setVar = [this](const std::string& n, int32_t v) {
            m_log.push_back("set " + n + "=" + std::to_string(v));
        };
        c.playMusic = [this](const std::string& n) { m_log.push_back("music " + n); };
        c.stopMusic = [this] { m_log.push_back("stop music"); };
        c.playClick = [this](int32_t w) { m_log.push_back("click " + std::to_string(w)); };
        c.mousePos = [this] { return std::pair<int32_t, int32_t>{m_x, m_y}; };
        // The warp writes the same coordinates that mousePos returns, so a menu move by key is
        // seen as a mouse position in the next frame.
        c.warpCursor = [this](int32_t x, int32_t y) {
            m_x = x;
            m_y = y;
        };
        c.openLoad = [this] {
            m_log.push_back("load dialog");
            return m_loadAnswer;
        };
        c.confirmExit = [this] {
            m_log.push_back("confirm exit");
            return 0;
        };
        // Without m_withGame the callback stays an empty function, which is how the title is told
        // that no game can be started.
        if (m_withGame)
            c.startGame = [this](int32_t l) { m_log.push_back("game " + std::to_string(l)); };
        m_title = std::make_unique<CGameTitle>(std::move(c));
    }

    void Frame() {
        m_tasks.RunPhase(0);
        m_tasks.RunPhase(1);
        m_tasks.EndFrame();
        m_clock.Advance(33);
    }
    // The steps in the order they were entered, until `step` is entered (or a frame limit).
    std::vector<int32_t> RunTo(int32_t step, int32_t limit = 600) {
        // The list begins with the current step and grows once per frame at most, so steps passed
        // within a single frame do not appear. Running into the limit is no failure here; callers
        // check the result.
        std::vector<int32_t> seen{m_title->Step()};
        for (int32_t i = 0; i < limit && m_title->Step() != step; ++i) {
            Frame();
            if (m_title->Step() != seen.back()) seen.push_back(m_title->Step());
        }
        return seen;
    }
    void ToMenu() {
        m_title->Start();
        RunTo(12);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ(m_title->Step(), 12);
        Frame();
    }
    // The listeners react at once, before any frame runs. Whatever the title does in its tasks
    // needs a Frame after this call.
    void Send(uint32_t msg, uintptr_t wParam = 0) {
        m_listeners.Dispatch(nullptr, msg, wParam, 0, true);
    }
    uint32_t At(int32_t x, int32_t y) { return PixelAt(m_screen.GetPixelView(), x, y); }
    // The colour of a normal-menu button's face.
    uint32_t Button(int32_t drawnY) { return At(600, drawnY + 15); }
    void Hover(int32_t x, int32_t y) {
        m_x = x;
        m_y = y;
        // The hovered item follows the mouse only when a frame runs, so setting the coordinates
        // alone is not enough.
        Frame();
    }
    bool Logged(const std::string& s) const {
        for (const std::string& l : m_log)
            if (l == s) return true;
        return false;
    }

    VirtualClock m_clock{1000};
    CTaskManager m_tasks;
    CListenerList m_listeners;
    std::unique_ptr<PictureArchive> m_archive;
    std::unique_ptr<CTransitions> m_set;
    CDirectDrawSurface m_screen;
    std::unique_ptr<CGameTitle> m_title;
    CEffectLink m_movie;
    int32_t m_movieAsked = 0;
    // The answers for g_1st_end and g_2nd_end; both must be 1 before the menu with items 7 to 14
    // is shown.
    int32_t m_first = 0, m_second = 0;
    int32_t m_x = 0, m_y = 0;
    bool m_loadAnswer = false;
    bool m_withGame = false;
    std::vector<std::string> m_log;
};

TEST_F(TitleTest, OpeningWithoutMovieRunsEveryStepAndEndsOnTheMenuWithMusic) {
    Make(false);
    m_title->Start();
    // Steps 1 to 3 take one frame: the brand logo's fade starts on the very first frame and
    // shows on the second, part way in.
    Frame();
    EXPECT_EQ(m_title->Step(), 4);
    EXPECT_EQ(m_set->cross.Running(), 1);
    Frame();
    EXPECT_NE(At(400, 300), 0u);
    EXPECT_NE(At(400, 300), kBrand);
    EXPECT_EQ(RunTo(12), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(m_movieAsked, 1);
    EXPECT_EQ(At(10, 10), kTitle1);
    for (int32_t y : {278, 330, 382, 434, 486, 538}) EXPECT_EQ(Button(y), kState[0]) << y;
    EXPECT_EQ(m_log, (std::vector<std::string>{"music bgm17.ogg"}));
}

TEST_F(TitleTest, MovieHoldsTheOpeningUntilItEnds) {
    Make(true);
    m_title->Start();
    RunTo(3);
    // 100 frames are 3.3 seconds on the virtual clock, in which nothing but the notice could end
    // the wait.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(m_title->Step(), 3);  // still waiting on the movie
    m_movie.Notify();
    Frame();
    Frame();
    EXPECT_EQ(m_title->Step(), 4);
    Frame();
    EXPECT_NE(At(10, 10), kBrand);  // the brand logo fades in, not cut
}

TEST_F(TitleTest, SkipsOfTheOpening) {
    Make(true);
    // A stale skip of an earlier cross-fade must not cut the next opening short.
    CDirectDrawSurface a, b;
    ASSERT_EQ(a.Create(800, 600), 0);
    ASSERT_EQ(b.Create(800, 600), 0);
    m_set->cross.Start(1000, &m_screen, &a, &b, 0);
    m_set->cross.SetSkippable(1);
    Send(WM_LBUTTONUP);
    Frame();
    // Confirms that the old skip really is recorded, since otherwise the rest would prove nothing
    // about stale skips.
    ASSERT_EQ(m_set->cross.Skipped(), 1);
    m_title->Start();
    RunTo(3);
    Frame();
    m_movie.Notify();
    EXPECT_EQ(RunTo(4, 3), (std::vector<int32_t>{3, 4}));  // the brand logo follows the movie
    Frame();
    // A click during the brand logo's fade ends it and goes on with the title picture.
    Send(WM_LBUTTONUP);
    // Step 9 runs in the frame the skip is seen, so the counter goes straight to 10.
    EXPECT_EQ(RunTo(10, 5), (std::vector<int32_t>{4, 10}));
    EXPECT_EQ(m_set->cross.Running(), 1);  // the title picture's fade
    // Ten frames use up 330 ms of the fade, so a restarted fade can be told from one that merely
    // continued.
    for (int i = 0; i < 10; ++i) Frame();
    // A click during the title picture's fade runs that step again: a whole new fade.
    Send(WM_LBUTTONUP);
    Frame();
    Frame();
    EXPECT_EQ(m_title->Step(), 10);
    EXPECT_EQ(m_set->cross.Running(), 1);
    int frames = 0;
    // Counts the frames left until step 11; the limit of 100 stops the loop if the fade never
    // ends.
    while (m_title->Step() == 10 && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 20);  // the first fade had about 11 frames left
    EXPECT_EQ(m_title->Step(), 11);
    // The empty log also means that the menu's music has not started.
    EXPECT_TRUE(m_log.empty());  // no click sound: the menu was not shown
}

TEST_F(TitleTest, AClickDuringAPauseEndsOnlyThePause) {
    Make(false);
    m_title->Start();
    RunTo(5);  // step 5 next: the pause of step 4 runs
    ASSERT_EQ(m_title->Step(), 5);
    Frame();
    Send(WM_LBUTTONUP);
    Frame();
    Frame();
    EXPECT_EQ(m_title->Step(), 6);  // the white fade follows as usual
}

TEST_F(TitleTest, HoverHighlightsAndClickOnLoadCancelledKeepsTheMenu) {
    Make(false);
    ToMenu();
    Hover(700, 345);  // item 2
    EXPECT_EQ(m_title->HoveredItem(), 2);
    EXPECT_EQ(Button(330), kState[1]);
    EXPECT_EQ(Button(278), kState[0]);
    Hover(585, 345);  // the left edge is outside
    EXPECT_EQ(m_title->HoveredItem(), 0);
    EXPECT_EQ(Button(330), kState[0]);
    Hover(700, 345);
    Send(WM_LBUTTONUP);
    // No frame has run since the click, so the pressed state and its blue button come straight
    // from the message.
    EXPECT_EQ(m_title->ClickPhase(), 1);
    EXPECT_EQ(Button(330), kState[2]);
    // The click's action runs in this frame. openLoad answers false, so the title returns to phase
    // 0 and keeps its menu.
    Frame();
    EXPECT_EQ(m_title->ClickPhase(), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"music bgm17.ogg", "click 1", "load dialog"}));
    EXPECT_EQ(m_title->Step(), 12);
}

TEST_F(TitleTest, NewGameFadesToBlackAndHandsOver) {
    m_withGame = true;
    Make(false);
    ToMenu();
    Hover(700, 290);
    Send(WM_KEYDOWN, VK_RETURN);  // Enter clicks the item under the cursor
    // The loop ends as soon as the title stops running, or after 40 frames, which is 1320 ms.
    for (int i = 0; i < 40 && m_title->Running(); ++i) Frame();
    EXPECT_FALSE(m_title->Running());
    EXPECT_EQ(At(10, 10), 0u);
    // The order matters: the music stops and the three variables are set before the game is
    // started with 0.
    EXPECT_EQ(m_log, (std::vector<std::string>{"music bgm17.ogg", "click 1", "stop music",
                                               "set g_3rd_play=0", "set g_scene_mode=0",
                                               "set g_scene_no=0", "game 0"}));
}

TEST_F(TitleTest, WithoutAGameRunnerTheTitleComesBack) {
    Make(false);
    ToMenu();
    Hover(700, 290);
    Send(WM_LBUTTONUP);
    std::vector<int32_t> seen = RunTo(12, 200);
    EXPECT_TRUE(m_title->Running());
    EXPECT_EQ(seen.back(), 12);
    EXPECT_EQ(At(10, 10), kTitle1);
}

TEST_F(TitleTest, LoadedGameHandsOverWithoutTouchingTheStartVariant) {
    m_withGame = true;
    m_loadAnswer = true;
    Make(false);
    ToMenu();
    Hover(700, 345);
    Send(WM_LBUTTONUP);
    for (int i = 0; i < 40 && m_title->Running(); ++i) Frame();
    // A loaded game is started with 1, where a new game passes 0.
    EXPECT_TRUE(Logged("game 1"));
    EXPECT_FALSE(Logged("set g_3rd_play=0"));
}

TEST_F(TitleTest, QuitAsksAndStaysOnNoAndGalleriesAreRefusedWhileMissing) {
    Make(false);
    ToMenu();
    // Each y lies 15 pixels below a button's top: 553 is 538 + 15 and 397 is 382 + 15.
    for (int32_t y : {553, 397}) {  // quit, picture gallery
        Hover(700, y);
        Send(WM_LBUTTONUP);
        Frame();
        EXPECT_EQ(m_title->ClickPhase(), 0) << y;
        EXPECT_EQ(m_title->Step(), 12);
    }
    EXPECT_TRUE(Logged("confirm exit"));
}

TEST_F(TitleTest, KeysMoveWithinTheShownMenu) {
    struct Case {
        int32_t first, second;
        std::vector<uintptr_t> keys;
        std::vector<int32_t> items;
    };
    // The first key lands on the first item whichever way it points, and later keys wrap around.
    // In the first row Down, Down, Up gives 1, 2, 1, and the next Up goes from 1 to 6.
    const Case cases[] = {
        {0, 0, {VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP}, {1, 2, 1, 6, 5}},
        {1, 0, {VK_UP, VK_UP}, {1, 6}},  // one ending is not enough
        {1, 1, {VK_UP, VK_UP, VK_DOWN, VK_DOWN}, {7, 14, 7, 8}},
    };
    for (const Case& c : cases) {
        m_first = c.first;
        m_second = c.second;
        Make(false);
        ToMenu();
        // The mouse is moved off the buttons so that each case begins with no item hovered.
        m_x = m_y = 0;
        Frame();
        for (size_t i = 0; i < c.keys.size(); ++i) {
            Send(WM_KEYDOWN, c.keys[i]);
            EXPECT_EQ(m_title->HoveredItem(), c.items[i]) << c.first << c.second << " " << i;
            EXPECT_EQ(m_title->HitTest(m_x, m_y), c.items[i]);  // the cursor is on it
            Frame();
            // The frame works out the hovered item again from the mouse, so it keeps its value
            // only because the key moved the cursor too.
            EXPECT_EQ(m_title->HoveredItem(), c.items[i]);
        }
        // An ended listener leaves the list at the next dispatch; only then may it go.
        m_title->End();
        Send(WM_MOUSEMOVE);
        m_title.reset();
        // The cases share one task manager, so the old title's tasks are ended before the next
        // title is made.
        m_tasks.KillAll();
        m_tasks.EndFrame();
    }
}

TEST_F(TitleTest, EnterOutsideTheButtonsAndClicksBeforeTheMenuDoNothing) {
    Make(false);
    m_title->Start();
    RunTo(10);
    // The position is that of the first menu item, so only the unfinished opening can be what
    // makes the click fail.
    m_x = 700;
    m_y = 290;
    Send(WM_LBUTTONUP);
    EXPECT_EQ(m_title->ClickPhase(), 0);
    RunTo(12);
    Frame();
    m_x = 100;
    m_y = 100;
    Frame();
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(m_title->ClickPhase(), 0);
    EXPECT_FALSE(Logged("click 1"));
}

TEST_F(TitleTest, MissingPicturesLeaveOutTheLogosAndStillShowAWorkingMenu) {
    // This replaces the full archive from SetUp and has to come before the opening starts.
    UsePictures(false);
    Make(false);
    m_title->Start();
    const std::vector<int32_t> seen = RunTo(12);
    EXPECT_EQ(seen.back(), 12);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 4), 0);  // no logo, no pause
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 7), 0);
    Frame();
    // With no title picture the background stays black.
    EXPECT_EQ(At(10, 10), 0u);
    Hover(700, 290);
    // The menu still finds its items by position although there is no button sheet to draw.
    EXPECT_EQ(m_title->HoveredItem(), 1);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(m_title->ClickPhase(), 1);
}

}  // namespace
