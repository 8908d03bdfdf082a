// The two movie players as tasks on a headless front end and the virtual clock: what reaches
// the screen, the game's drawing switched off and back on, the end told to the waiter exactly
// once, skipping, the last picture left on the back buffer, screen changes, and movies that
// are missing or broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/movie_start.h"
#include "core/app_text.h"
#include "core/error_log.h"
#include "effects/effect_link.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/draw.h"
#include "gfx/surface_fixture.h"
#include "movie/mci_movie_player.h"
#include "movie/movie_player.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "support/movie_fixture.h"
#include "support/temp_dir.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

using fixtures::MovieSpec;

constexpr int32_t kScreenW = 160, kScreenH = 120;

// Keeps the screen as the presents left it, in 0x00RRGGBB.
class ScreenSink : public IFrameSink {
public:
    // Only the dirty rectangle is copied, so the pixels around it keep what earlier presents left
    // there. The first present, or a new width, starts again from an all-black screen.
    void Present(const PixelView& frame, const FrameRect& dirty) override {
        ++presents;
        if (screen.empty() || width != frame.width) {
            width = frame.width;
            height = frame.height;
            screen.assign(static_cast<size_t>(frame.width) * frame.height, 0);
        }
        // An empty rectangle counts as a present but copies nothing. The destination is the
        // rectangle's own first pixel with the screen width as row step: at width 160, top 12 and
        // left 16 give element 12 * 160 + 16 = 1936.
        if (!dirty.Empty())
            ConvertToXrgb8888(frame, dirty, &screen[dirty.top * width + dirty.left], width);
    }
    // Needs at least one earlier present, and x and y inside that frame.
    uint32_t At(int x, int y) const { return screen[static_cast<size_t>(y) * width + x]; }
    std::vector<uint32_t> screen;
    int32_t width = 0, height = 0;
    int presents = 0;
};

// One message box as the observer set in SetUp recorded it; the integer argument is dropped.
struct Box {
    std::string caption, text;
};

// A grey has three equal channels, so the green byte alone identifies the picture: 0x00505050
// gives 0x50, and FrameFromGrey turns that 80 into a picture number.
int GreyIndex(uint32_t colour) {
    return fixtures::FrameFromGrey(static_cast<int>((colour >> 8) & 0xFF));
}

// Holds one front end, both players and the link that waits on them. A test calls StartScreen,
// then Play, then Frame until Poll has seen the waiter's done flag. The clock moves only in Frame,
// so the timing does not depend on the speed of the machine.
class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentClock(&m_clock);
        TimerService::ResetGlobal();
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        // The observer captures this fixture and is kept outside it, so TearDown has to clear it
        // before the fixture goes away.
        SetMessageBoxObserver([this](const std::string& caption, const std::string& text, int32_t) {
            m_boxes.push_back({caption, text});
        });
        DirectDrawManager().Reset();
    }
    void TearDown() override {
        // The players stop while the task list and the front end they were given still exist. The
        // list is then emptied before m_draw is freed, because it was handed a plain pointer to
        // it.
        m_stream.Stop();
        m_mci.Stop();
        m_tasks.KillAll();
        m_tasks.Sweep();
        m_draw.reset();
        DirectDrawManager().Reset();
        SetMessageBoxObserver(nullptr);
        // The current clock is a member of this fixture, so it must not stay installed after the
        // test.
        SetCurrentClock(nullptr);
        TimerService::ResetGlobal();
    }

    // The front end in a format (0: the bitmap display) and both players on it.
    void StartScreen(int32_t format) {
        // Tests call this once per format. The task list still has the previous front end's
        // pointer, so it is emptied before m_draw is released.
        m_tasks.KillAll();
        m_tasks.Sweep();
        m_draw.reset();
        DirectDrawManager().Reset();
        m_draw = std::make_unique<CDraw>();
        m_draw->SetFrameSink(&m_sink);
        // The bitmap display is asked for by the flag, with 8888 passed as its pixel format; the
        // other formats are passed as they are. A failed assertion here leaves only this helper,
        // not the calling test.
        ASSERT_EQ(m_draw->Init(nullptr, kScreenW, kScreenH, 0, kMemorySystem,
                               format == kPixelFormatDib ? 1 : 0,
                               format == kPixelFormatDib ? kPixelFormat8888 : format),
                  1);
        m_tasks.AddTask(m_draw.get(), CDraw::kPriority);
        const MovieHost host{&m_tasks, &m_window, m_draw.get(), &m_mixer};
        for (CMovieTask* p :
             {static_cast<CMovieTask*>(&m_stream), static_cast<CMovieTask*>(&m_mci)}) {
            // Each call builds a new CDraw, so both players need the new host, or they would keep
            // a pointer to the freed one.
            p->SetHost(host);
        }
    }
    // The player the starters choose for the display.
    CMovieTask& Player() {
        // The choice follows the format the back buffer really has, not the one StartScreen was
        // asked for.
        return m_draw->BackBuffer().GetPixelFormat() == kPixelFormatDib
                   ? static_cast<CMovieTask&>(m_mci)
                   : static_cast<CMovieTask&>(m_stream);
    }
    // A failed write is reported but does not stop the test, since a function that returns a value
    // cannot use the ASSERT macros.
    std::string MakeMovie(const MovieSpec& spec, const std::string& name = "op.mpg") {
        std::string path = m_dir.File(name), why;
        EXPECT_TRUE(fixtures::WriteMovie(path, spec, &why)) << why;
        return path;
    }
    // Plays as a starter does: its own link as the player's target, waiting on it.
    int32_t Play(CMovieTask& player, const std::string& path) {
        player.Link().SetTarget(&m_waiter);
        const int32_t r = player.Play(path);
        // The waiter becomes busy only after a successful start, so a movie that failed to start
        // leaves nobody waiting.
        if (r == CMovieTask::kPlayed) m_waiter.SetBusy(1);
        return r;
    }
    // Counts the wake-ups of the waiting link.
    void Poll() {
        // Both flags are cleared on each count, so one ending is counted once. A second notice
        // would set the done flag again and show up as one count too many.
        if (m_waiter.Done()) {
            ++m_notified;
            m_waiter.SetDone(0);
            m_waiter.SetBusy(0);
        }
    }
    // One pass of the main loop.
    void Frame() {
        // The clock advances last, so the first frame after Play runs at movie time 0 and frame n
        // at (n - 1) * 33 ms.
        m_tasks.RunPhase(0);
        m_tasks.RunPhase(1);
        Poll();
        m_clock.Advance(33);
    }
    // Frames until the waiter is told once more.
    int RunUntilNotified(int limit = 200) {
        // Returns the limit when no notice comes, so the callers' upper bounds also catch a movie
        // that never ends.
        int frames = 0;
        const int before = m_notified;
        while (m_notified == before && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }
    // Sends any window message straight to the listeners, key and display messages included,
    // without a real window or message queue.
    void Click(uint32_t msg, uintptr_t wParam = 0) {
        m_window.Listeners().Dispatch(nullptr, msg, wParam, 0, true);
    }
    uint32_t BackPixel(int x, int y) { return PixelAt(m_draw->BackBuffer().GetPixelView(), x, y); }

    // The clock does not start at zero, so a player has to count from its own start: read as movie
    // time, 5000 ms would already be past the end of a 400 ms movie.
    VirtualClock m_clock{5000};
    testsupport::TempDir m_dir;
    CTaskManager m_tasks;
    CKVTWindow m_window;
    AudioMixer m_mixer;
    // Declared before m_draw, which keeps a pointer to it, and therefore destroyed after it.
    ScreenSink m_sink;
    std::unique_ptr<CDraw> m_draw;
    // The players live as long as the window whose listener list holds them.
    CMoviePlayer m_stream;
    CMciMoviePlayer m_mci;
    std::vector<Box> m_boxes;
    CEffectLink m_waiter;
    int m_notified = 0;
};

TEST_F(MoviePlayerTest, AMoviePlaysToItsEndInEveryDisplayFormatAndLeavesItsLastPicture) {
    MovieSpec spec;  // 10 pictures of 40 ms
    const std::string path = MakeMovie(spec);
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(::testing::Message() << "format " << format);
        StartScreen(format);
        CMovieTask& player = Player();
        m_notified = 0;
        ASSERT_EQ(Play(player, path), CMovieTask::kPlayed);
        EXPECT_TRUE(m_tasks.HasTask(&player));
        EXPECT_TRUE(m_window.Listeners().Contains(&player));
        // While the movie plays the front end must not present, or its own drawing would cover the
        // pictures.
        EXPECT_EQ(m_draw->NoPresent(), 1);
        EXPECT_EQ(m_window.IgnoredMessage(), format == kPixelFormatDib ? 0u : WM_MOUSEMOVE);
        if (m_mixer.BufferCount() > 0) {
            EXPECT_EQ(m_mixer.PlayingCount(), 1u) << "the movie's sound plays";
        }

        std::vector<int> shown;
        int frames = 0;
        while (m_notified == 0 && frames < 100) {
            Frame();
            ++frames;
            // The front end draws again in the frame that tells the end, so that frame is left out
            // of the list and checked separately below.
            if (m_notified) break;
            // The grey quarter of the movie, where the screen shows it.
            const int x = format == kPixelFormatDib ? kScreenW * 3 / 4 : 48;
            const int y = format == kPixelFormatDib ? kScreenH * 3 / 4 : 36;
            const int index = GreyIndex(m_sink.At(x, y));
            // A picture lasts 40 ms and a frame 33 ms, so two frames running can show the same
            // picture; repeats are dropped.
            if (shown.empty() || shown.back() != index) shown.push_back(index);
        }
        EXPECT_EQ(m_notified, 1);
        // 0.4 s at 33 ms a frame, and the screen went through the pictures in order.
        EXPECT_GE(frames, 12);
        // Frame 13 runs at 396 ms and frame 14 at 429 ms, so a 400 ms movie should end near there;
        // the bounds leave a little room on both sides.
        EXPECT_LE(frames, 15);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        EXPECT_EQ(shown.back(), 9);
        // A picture may be left out, but none may come back after a later one.
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);

        EXPECT_EQ(m_draw->NoPresent(), 0);
        EXPECT_EQ(m_window.IgnoredMessage(), 0u);
        EXPECT_FALSE(player.Playing());
        EXPECT_EQ(m_mixer.PlayingCount(), 0u) << "the sound buffer went with the movie";
        // The back buffer holds the last picture where the screen showed it.
        const int bx = format == kPixelFormatDib ? kScreenW * 3 / 4 : 48;
        const int by = format == kPixelFormatDib ? kScreenH * 3 / 4 : 36;
        EXPECT_EQ(GreyIndex(BackPixel(bx, by)), 9);
        // ... and the front end, drawing again, showed it in the same frame.
        EXPECT_EQ(GreyIndex(m_sink.At(bx, by)), 9);

        // Further frames would bring out a second notice, and they let the task list drop the
        // finished player.
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(m_notified, 1) << "told exactly once";
        EXPECT_FALSE(m_tasks.HasTask(&player));
        EXPECT_EQ(player.Removed(), 1) << "input no longer reaches it";
    }
}

TEST_F(MoviePlayerTest, APlayerIsReArmedForTheNextMovie) {
    MovieSpec spec;
    spec.frames = 3;
    const std::string path = MakeMovie(spec);
    StartScreen(kPixelFormat565);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(Play(m_stream, path), CMovieTask::kPlayed) << "round " << round;
        RunUntilNotified();
        // The count is not reset between rounds, so it equals the round number.
        EXPECT_EQ(m_notified, round);
        Frame();
    }
    // Stopped and started again before the list swept the stopped one out: the new movie
    // still plays to its end.
    ASSERT_EQ(Play(m_stream, path), CMovieTask::kPlayed);
    Frame();
    m_stream.Stop();
    // No frame runs between Stop and the next Play, so the notice is collected here. Left pending,
    // it would be counted as the end of the new movie.
    Poll();
    EXPECT_EQ(m_notified, 3);
    ASSERT_EQ(Play(m_stream, path), CMovieTask::kPlayed);
    // Three pictures of 40 ms need about five frames.
    EXPECT_LT(RunUntilNotified(), 20);
    EXPECT_EQ(m_notified, 4);
}

TEST_F(MoviePlayerTest, SkipInputEndsASkippableMovieAtOnceWithThePictureThatWasShowing) {
    MovieSpec spec;
    spec.frames = 30;
    const std::string path = MakeMovie(spec);
    struct Case {
        const char* what;
        // busy is set on the player's own link, not on the waiter's.
        int32_t skippable, busy;
        uint32_t msg;
        uintptr_t key;
        bool ends;
    };
    const Case cases[] = {
        {"click while skippable", 1, 0, WM_LBUTTONUP, 0, true},
        {"Enter while skippable", 1, 0, WM_KEYUP, VK_RETURN, true},
        {"click, not skippable", 0, 0, WM_LBUTTONUP, 0, false},
        {"another key", 1, 0, WM_KEYUP, 'A', false},
        {"button pressed, not released", 1, 0, WM_LBUTTONDOWN, 0, false},
        {"click while the player's link is busy", 1, 1, WM_LBUTTONUP, 0, false},
    };
    for (int32_t format : {kPixelFormat8888, kPixelFormatDib}) {
        StartScreen(format);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", format " << format);
            CMovieTask& player = Player();
            m_notified = 0;
            player.SetSkippable(c.skippable);
            player.Link().SetBusy(static_cast<uint8_t>(c.busy));
            ASSERT_EQ(Play(player, path), CMovieTask::kPlayed);
            // Thirty pictures last 1200 ms, so an end seen after six frames can only come from the
            // input.
            for (int i = 0; i < 5; ++i) Frame();  // about picture 4
            const int x = format == kPixelFormatDib ? kScreenW * 3 / 4 : 48;
            const int y = format == kPixelFormatDib ? kScreenH * 3 / 4 : 36;
            const int showing = GreyIndex(m_sink.At(x, y));
            Click(c.msg, c.key);
            Frame();
            EXPECT_EQ(m_notified, c.ends ? 1 : 0);
            if (c.ends) {
                EXPECT_FALSE(player.Playing());
                // The picture may move on by one between reading the screen and handling the
                // input.
                EXPECT_NEAR(GreyIndex(BackPixel(x, y)), showing, 1);
            } else {
                // The movie is still running in these cases, so it is stopped and its notice
                // collected before the next case starts.
                player.Stop();
                Poll();
                EXPECT_EQ(m_notified, 1) << "Stop tells the waiter too";
            }
            // The same players serve every case, so their settings are put back.
            player.Link().SetBusy(0);
            player.SetSkippable(0);
            Frame();
        }
        m_tasks.KillAll();
        m_tasks.Sweep();
    }
}

TEST_F(MoviePlayerTest, MissingAndBrokenMoviesShowTheirMessageAndNothingWaits) {
    const std::string garbage = m_dir.Write("bad.mpg", std::string(3000, '\x47'));
    MovieSpec spec;
    spec.frames = 20;
    const std::string good = MakeMovie(spec);
    // The first 4000 bytes keep the start of a valid movie, unlike the garbage file, so playback
    // can begin.
    const std::string cut = m_dir.Write("cut.mpg", testsupport::ReadFile(good).substr(0, 4000));
    struct Case {
        int32_t format;
        std::string path;
        int32_t result;
        const char* caption;
        const char* text;
    };
    const std::string missing = m_dir.File("none.mpg");
    const Case cases[] = {
        {kPixelFormat8888, missing, CMovieTask::kFileMissing, "ERROR",
         "ムービーファイルが見当たりません。"},
        {kPixelFormatDib, missing, CMovieTask::kFileMissing, "ERROR.Mci",
         "ムービーファイルが見当たりません。"},
        {kPixelFormat8888, garbage, CMovieTask::kInitFailed, "ERROR.DxShow",
         "ムービー再生で初期化エラーが発生しました。"},
        {kPixelFormatDib, garbage, CMovieTask::kInitFailed, "ERROR.Mci.0x00",
         "ムービー再生で初期化エラーが発生しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        StartScreen(c.format);
        m_boxes.clear();
        m_notified = 0;
        EXPECT_EQ(Play(Player(), c.path), c.result);
        EXPECT_EQ(m_waiter.Busy(), 0) << "nobody waits for a movie that did not start";
        // Stops the test here if no box was shown, since the next lines read the first one.
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, c.caption);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_FALSE(m_tasks.HasTask(&Player()));
        EXPECT_EQ(m_draw->NoPresent(), 0);
        EXPECT_EQ(m_window.IgnoredMessage(), 0u);
        EXPECT_NE(ErrorLog().LastMessage().find(c.path), std::string::npos)
            << ErrorLog().LastMessage();
        m_tasks.KillAll();
        m_tasks.Sweep();
    }
    // A movie cut short plays what it has and ends like any other.
    for (int32_t format : {kPixelFormat565, kPixelFormatDib}) {
        StartScreen(format);
        m_notified = 0;
        ASSERT_EQ(Play(Player(), cut), CMovieTask::kPlayed);
        // The full 20 pictures take 800 ms, about 25 frames, and the cut file can hold no more
        // than that.
        EXPECT_LT(RunUntilNotified(), 30);
        EXPECT_EQ(m_notified, 1);
        EXPECT_EQ(m_draw->NoPresent(), 0);
        m_tasks.KillAll();
        m_tasks.Sweep();
    }
}

TEST_F(MoviePlayerTest, TheMovieFollowsAScreenThatWasRebuilt) {
    MovieSpec spec;
    spec.frames = 20;
    StartScreen(kPixelFormat8888);
    ASSERT_EQ(Play(m_stream, MakeMovie(spec)), CMovieTask::kPlayed);
    for (int i = 0; i < 3; ++i) Frame();
    // A display change rebuilds every surface blank; the screen shows the movie again at once.
    DirectDrawManager().Reload();
    // Blanking the recorded screen proves that the colour read below comes from a new present; no
    // frame runs in between.
    m_sink.screen.assign(m_sink.screen.size(), 0);
    m_stream.FollowScreenMode();
    const uint32_t red = m_sink.At(16, 12);
    EXPECT_GT((red >> 16) & 0xFF, 180u) << std::hex << red;
    EXPECT_LT((red >> 8) & 0xFF, 60u);
    // Device messages do the same.
    m_sink.screen.assign(m_sink.screen.size(), 0);
    Click(WM_DISPLAYCHANGE);
    EXPECT_GT((m_sink.At(16, 12) >> 16) & 0xFF, 180u);
    RunUntilNotified();
    EXPECT_EQ(m_notified, 1);
    m_stream.FollowScreenMode();  // nothing playing: nothing happens
    EXPECT_EQ(m_notified, 1);
}

TEST_F(MoviePlayerTest, StartersPlayFromTheMovieFolderOnlyAndWaitSkippably) {
    MovieSpec spec;
    spec.frames = 30;
    std::filesystem::create_directories(m_dir.File("Movie"));
    MakeMovie(spec, "Movie/op.mpg");
    const std::string install = m_dir.Path() + "/";
    StartScreen(kPixelFormat8888);

    // With 1 as first argument the starter reports the movie as skipped: nothing plays, no box
    // appears and the waiter stays free.
    EXPECT_EQ(StartMovie(1, install, "op.mpg", m_stream, m_waiter), kMovieSkipped);
    EXPECT_FALSE(m_stream.Playing());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_waiter.Busy(), 0);

    // Names from scripts that reach elsewhere are refused before any file is looked for.
    m_dir.Write("secret.mpg", testsupport::ReadFile(m_dir.File("Movie/op.mpg")));
    // Parent folders with either slash, an absolute path, a drive prefix and an empty name. The
    // copy one level up is a playable movie, so those two names cannot fail for want of a file.
    for (const char* name : {"..\\secret.mpg", "../secret.mpg", "/etc/hosts", "C:op.mpg", ""}) {
        SCOPED_TRACE(name);
        m_boxes.clear();
        EXPECT_EQ(StartMovie(0, install, name, m_stream, m_waiter), kMovieFailed);
        EXPECT_FALSE(m_stream.Playing());
        EXPECT_EQ(m_waiter.Busy(), 0);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "ERROR");
        EXPECT_EQ(m_boxes[0].text, "ムービーファイルが見当たりません。");
        // The player sees the same box as for a missing file; only the log tells a refusal apart.
        EXPECT_NE(ErrorLog().LastMessage().find("refused"), std::string::npos);
    }

    // The data was written on a file system that ignores case.
    m_boxes.clear();
    ASSERT_EQ(StartMovie(0, install, "OP.MPG", m_stream, m_waiter), kMovieStarted);
    EXPECT_TRUE(m_boxes.empty());
    // The starter itself marks the waiter busy and the movie skippable; the fixture's Play is not
    // used here.
    EXPECT_EQ(m_waiter.Busy(), 1);
    EXPECT_EQ(m_stream.Skippable(), 1);
    Frame();
    Click(WM_LBUTTONUP);
    Frame();
    EXPECT_EQ(m_notified, 1);
    EXPECT_FALSE(m_stream.Playing());
}

}  // namespace
