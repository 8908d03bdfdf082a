// The application object in-process on the dummy video driver and the virtual clock: the main
// loop's order and frame schedule, the exit confirmation, Alt+Enter, the menu slide, and the
// start-up checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/adv_system_app.h"
#include "core/app_text.h"
#include "gfx/direct_draw_manager.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "resources/menus.h"
#include "script/script_data.h"
#include "script/system_data.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"
#include "task/mouse.h"

using namespace tessaroy;

namespace {

// One message box as the observer set in SetUp reports it. The observer fills it by position with
// {c, t, a}, so the member order here must match that list.
struct Box {
    std::string caption, text;
    int32_t answer;
};

// Lets a test hang lambdas on the main loop. Frames are numbered from 1; true from AfterFrame lets
// the loop go on and false ends it after that frame, so an after hook returning f < 300 gives a
// run of 300 frames.
class Hooks : public IFrameHooks {
public:
    std::function<void(uint64_t)> before;
    std::function<bool(uint64_t)> after;
    void BeforeFrame(uint64_t f) override {
        if (before) before(f);
    }
    // With no after hook set the run stops at frame 10, so a test that sets just a before hook
    // still comes to an end.
    bool AfterFrame(uint64_t f) override { return after ? after(f) : f < 10; }
};

// Records which frame a user message was delivered in. It has to be registered from inside a hook,
// because the window it listens to exists only while RunApp is running.
class Spy : public CMsgListener {
public:
    int32_t WndProc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) override {
        // Takes the hundred numbers from WM_USER up and ignores the rest. FramesRun() counts
        // finished frames, hence the + 1: while the first frame is still being worked on the count
        // is 0, and the message is noted for frame 1.
        if (msg >= WM_USER && msg < WM_USER + 100 && App())
            received.push_back({msg, App()->FramesRun() + 1});
        return 0;
    }
    std::vector<std::pair<uint32_t, uint64_t>> received;
};

// Gives each test a fresh tiny game in a temporary directory, a virtual clock and recorded message
// boxes. Tests change options or the game's files first and then call RunApp, which builds the
// application from them.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentClock(&clock);
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetHeadlessAnswer(IDOK);
        // The lambda holds this, so TearDown has to take the observer away before the fixture is
        // destroyed.
        SetMessageBoxObserver([this](const std::string& c, const std::string& t, int32_t a) {
            boxes.push_back({c, t, a});
        });
        // A failure here leaves SetUp at once, and GoogleTest then skips the test body but still
        // calls TearDown.
        ASSERT_TRUE(InitPlatformVideo(true));
        ResetMessageQueue();
        installFile = testsupport::MakeTinyGame(dir);
        options.headless = true;
        options.installFile = installFile;
    }
    void TearDown() override {
        SetMessageBoxObserver(nullptr);
        ResetMessageQueue();
        ShutdownPlatformVideo();
        // The current clock points at a member of this fixture, so it is reset before that member
        // goes away.
        SetCurrentClock(nullptr);
    }
    // Runs one application from construction to destruction. The object is local, so AdvApp() is
    // to be used inside the hooks; whatever a test wants to check afterwards must be copied out
    // there, as framesRun is here.
    int32_t RunApp(Hooks& hooks) {
        CAdvSystemApp app(options);
        app.SetFrameHooks(&hooks);
        int32_t status = app.Main();
        framesRun = app.FramesRun();
        return status;
    }

    testsupport::TempDir dir;
    // Built from dir, so it must be declared after it; members are destroyed in reverse order,
    // which also ends this one before the directory.
    testsupport::ScopedUserDirs userDirs{dir};
    // The clock does not start at 0, so expected times are worked out from a reading such as t0.
    VirtualClock clock{5000};
    std::vector<Box> boxes;
    std::string installFile;
    CommandLine options;
    uint64_t framesRun = 0;
};

// Checks two things over 300 frames: the end time of each frame, and that three messages posted
// together are handled one per frame.
TEST_F(AppTest, MainLoopTakesOneMessagePerFrameOnTheThirtyFrameSchedule) {
    Spy spy;
    uint32_t t0 = 0;
    std::vector<uint32_t> frameEnds;
    Hooks hooks;
    hooks.before = [&](uint64_t f) {
        // Set up once, in the first frame, when the window and the drawing front end exist but no
        // frame has been timed yet.
        if (f != 1) return;
        CAdvSystemApp* app = AdvApp();
        // A failing ASSERT inside a lambda leaves just the lambda; the run itself goes on.
        ASSERT_NE(app, nullptr);
        app->Window().Listeners().Register(&spy, 0);
        // The drawing front end paces from its start-up, which took no time on this clock.
        t0 = GetTime();
        EXPECT_EQ(app->Draw()->FrameRate().LastFrameTime(), t0);
        EXPECT_EQ(app->TaskManager()->HasTask(app->Draw()), 1);
        // Posted in one go before frame 1 does its work, so a loop that emptied the queue would
        // deliver all three in frame 1.
        for (uint32_t i = 0; i < 3; ++i) PostMessage(app->Window().Handle(), WM_USER + i, 0, 0);
    };
    hooks.after = [&](uint64_t f) {
        frameEnds.push_back(GetTime());
        return f < 300;
    };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_EQ(framesRun, 300u);
    ASSERT_EQ(frameEnds.size(), 300u);
    // Frame k ends at its due time (the cumulative 16.16 schedule) plus the loop's 1 ms sleep.
    for (uint64_t k = 1; k <= 300; ++k)
        ASSERT_EQ(frameEnds[k - 1], t0 + uint32_t(k * 2184533 / 65536) + 1) << "frame " << k;
    EXPECT_EQ(spy.received, (std::vector<std::pair<uint32_t, uint64_t>>{
                                {WM_USER, 1}, {WM_USER + 1, 2}, {WM_USER + 2, 3}}));
    EXPECT_TRUE(boxes.empty());
}

// Runs the application twice, with Cancel and then OK as the answer to the same close request.
// Both runs must show exactly one box, so the list is emptied at the start of each round.
TEST_F(AppTest, TheCloseBoxAsksAndOnlyOkEndsTheLoop) {
    std::string expected = "『テッサロイ』を終了します、宜しいですか？";
    for (int32_t answer : {IDCANCEL, IDOK}) {
        boxes.clear();
        SetHeadlessAnswer(answer);
        bool lockHeldDuringRun = false;
        Hooks hooks;
        hooks.before = [&](uint64_t f) {
            // Posted before frame 2 does its work and handled in that same frame, which is why the
            // OK run counts 2 frames.
            if (f == 2) PostMessage(AdvApp()->Window().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            // The lock has to be sampled during the run, since it is free again by the time RunApp
            // returns.
            if (f == 1) lockHeldDuringRun = CInstanceLock::IsHeld(CAdvSystemApp::kAppLockName);
        };
        hooks.after = [](uint64_t f) { return f < 10; };
        EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "『テッサロイ』");
        EXPECT_EQ(boxes[0].text, expected);
        EXPECT_TRUE(lockHeldDuringRun);
        // Cancel: the run goes on to its end; OK: the window goes at frame 2, the loop ends.
        EXPECT_EQ(framesRun, answer == IDOK ? 2u : 10u);
        EXPECT_FALSE(CInstanceLock::IsHeld(CAdvSystemApp::kAppLockName))
            << "the shutdown released the lock";
    }
}

// Display mode, stored setting and menu mark are three separate states that one key press has to
// change together. Frame 1 switches to full screen and frame 3 back to the window.
TEST_F(AppTest, AltEnterTogglesFullScreenAndKeepsSettingAndMarksInStep) {
    std::vector<std::tuple<int32_t, int32_t, bool>> seen;  // display, setting, full-screen mark
    Hooks hooks;
    hooks.before = [&](uint64_t f) {
        if (f == 1 || f == 3)
            PostMessage(AdvApp()->Window().Handle(), WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    };
    hooks.after = [&](uint64_t f) {
        CAdvSystemApp* app = AdvApp();
        // Sampled in the frames that post the key, so the switch must be complete before the frame
        // ends. Bit 29 of the key message's parameter says that Alt is held.
        if (f == 1 || f == 3)
            seen.emplace_back(app->DisplayMode().IsFullScreen(), app->FullScreenSetting(),
                              app->MenuBar()->FindItem(ID_SCREEN_FULL)->checked);
        return f < 4;
    };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_EQ(seen, (std::vector<std::tuple<int32_t, int32_t, bool>>{{1, 1, true}, {0, 0, false}}));
}

// One mouse message per frame, with the bar's state noted after it. The expected list reads:
// window mode, hidden; full screen at y = 300, hidden; y = 2, shown; a drag at y = 2, still shown;
// back to y = 300, hidden.
TEST_F(AppTest, InFullScreenTheMenuBarSlidesInAtTheTopEdge) {
    std::vector<bool> shown;
    Hooks hooks;
    auto move = [](int y, uintptr_t keys = 0) {
        PostMessage(AdvApp()->Window().Handle(), WM_MOUSEMOVE, keys, MakePointParam(400, y));
    };
    hooks.before = [&](uint64_t f) {
        switch (f) {
            case 1:
                move(2);
                break;  // window mode: nothing slides
            case 2:
                AdvApp()->SetFullScreen(1);
                move(300);
                break;
            case 3:
                move(2);
                break;
            case 4:
                move(2, MK_LBUTTON);
                break;  // a drag does not touch the menu
            case 5:
                move(300);
                break;
            default:
                break;
        }
    };
    hooks.after = [&](uint64_t f) {
        shown.push_back(AdvApp()->Window().Platform().FullScreenMenuShown());
        return f < 5;
    };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, false}));
    // Read after the application is gone; the last position posted, x = 400 from the move helper
    // and y = 300 from frame 5, is still reported.
    EXPECT_EQ(GetMousePos(), std::make_pair(400, 300));
}

TEST_F(AppTest, MinMaxInfoEndsWithTheDisplayModesLimit) {
    MINMAXINFO info{};
    Hooks hooks;
    hooks.before = [&](uint64_t) {
        // SendMessage returns after the handlers have run, so info is filled in when the hook
        // ends; a posted message would carry a pointer to be used later.
        SendMessage(AdvApp()->Window().Handle(), WM_GETMINMAXINFO, 0,
                    reinterpret_cast<intptr_t>(&info));
    };
    hooks.after = [](uint64_t) { return false; };
    RunApp(hooks);
    EXPECT_EQ(info.maxSize.x, 1024);
    EXPECT_EQ(info.maxSize.y, 1024);
    EXPECT_EQ(info.maxTrackSize.x, 1024);
    EXPECT_EQ(info.maxTrackSize.y, 1024);
}

// The sizes are read in the hook because the window does not outlive RunApp. The outer size
// exceeds the client area by the menu bar's height alone, with nothing added to the width.
TEST_F(AppTest, TheWindowHasAnExactClientAreaWithTheMenuBarAbove) {
    Hooks hooks;
    int32_t cw = 0, ch = 0, ow = 0, oh = 0;
    hooks.after = [&](uint64_t) {
        AdvApp()->Window().Platform().ClientSize(&cw, &ch);
        AdvApp()->Window().Platform().OuterSize(&ow, &oh);
        return false;
    };
    RunApp(hooks);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);
    EXPECT_EQ(ow, 800);
    EXPECT_EQ(oh, 600 + MenuBarHeight());
}

// Three starts that fail for different reasons. The locks live in their own blocks so that one is
// released before the next case; a lock kept too long would make the following run stop at the
// earlier check.
TEST_F(AppTest, StartUpChecksEndTheProgramBeforeAnyWindow) {
    Hooks hooks;
    int windowsSeen = 0;
    // Counts frames begun over the three runs, so 0 at the end means that none of them reached the
    // main loop.
    hooks.before = [&](uint64_t) { ++windowsSeen; };
    {
        // Another copy holds the lock: nothing is said.
        CInstanceLock other;
        ASSERT_TRUE(other.Acquire(CAdvSystemApp::kAppLockName));
        EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitAlreadyRunning);
        EXPECT_TRUE(boxes.empty());
    }
    {
        CInstanceLock launcher;
        ASSERT_TRUE(launcher.Acquire(CAdvSystemApp::kLauncherLockName));
        EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitFailed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "起動メニューが起動されています、起動メニューを終了して再度起動して下さい。");
        EXPECT_EQ(boxes[0].caption, "『テッサロイ』");
    }
    // The launcher case left its box in the list, and the next case expects exactly one.
    boxes.clear();
    options.installFile = dir.File("missing.ini");
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitFailed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "『テッサロイ』がインストールされていません。");
    EXPECT_EQ(windowsSeen, 0);
    EXPECT_FALSE(CInstanceLock::IsHeld(CAdvSystemApp::kAppLockName))
        << "a failed start keeps no lock";
}

}  // namespace

namespace {

TEST_F(AppTest, StartUpReadsTheGameAndShutdownSavesItsFiles) {
    Hooks hooks;
    // Starts at -1, a value neither run expects, so the 0 checked below proves that the hook ran
    // and read the setting.
    int32_t movieSkip = -1;
    hooks.after = [&](uint64_t) {
        movieSkip = AdvApp()->MovieSkip();
        EXPECT_NE(AdvApp()->ScriptArchive(), nullptr);
        EXPECT_EQ(AdvApp()->VoiceArchive(), nullptr)
            << "the tiny game has no voices, and starts anyway";
        return false;
    };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(movieSkip, 0);
    EXPECT_NE(testsupport::ReadFile(dir.File("game/sys/setting.ini")).find("=OFF"),
              std::string::npos);
    EXPECT_FALSE(testsupport::ReadFile(dir.File("game/sys/system.dat")).empty())
        << "saved at shutdown";
    // A settings value that begins with ON (here "ONE") lets movies be skipped.
    dir.Write("game/sys/setting.ini", Sjis("ムービーの読み飛ばし=ONE\r\n"));
    // The second run starts a new application, which picks up the file written just above; the
    // same hook overwrites movieSkip with the new value.
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_EQ(movieSkip, 1);
}

TEST_F(AppTest, AMissingRequiredArchiveEndsTheStartUpWithItsMessage) {
    // SetUp has already made the complete tiny game, so taking one file away leaves this archive
    // as the sole difference from a start that works.
    std::remove(dir.File("game/se.arc").c_str());
    Hooks hooks;
    int frames = 0;
    hooks.before = [&](uint64_t) { ++frames; };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitFailed);
    EXPECT_EQ(frames, 0);
    // The archive reader names the file, then the start-up names the archive.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("se.arc"), std::string::npos);
    EXPECT_EQ(boxes[1].caption, "ERROR");
    EXPECT_EQ(boxes[1].text, "ＳＥのアーカイブがありません");
}

}  // namespace

namespace {

TEST_F(AppTest, WithoutABackBufferTheStartUpEndsWithItsMessage) {
    // The device refuses the back buffer, in its memory and in system memory, and then so does
    // the bitmap it falls back to.
    DirectDrawManager().FailAllocations(3, DDERR_OUTOFMEMORY);
    Hooks hooks;
    int frames = 0;
    hooks.before = [&](uint64_t) { ++frames; };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitFailed);
    // The manager is reached without an application and keeps its state between runs, so the
    // forced failures are switched off before anything is checked; a failing ASSERT would
    // otherwise leave them on for later tests.
    DirectDrawManager().FailAllocations(0, 0);
    EXPECT_EQ(frames, 0);
    ASSERT_EQ(boxes.size(), 2u);
    // Both boxes carry the same text, ending in the error code as a decimal number.
    for (const Box& box : boxes)
        EXPECT_EQ(box.text, "SecondarySurfaceの作成に失敗" + std::to_string(DDERR_OUTOFMEMORY));
}

// The bar and the popup have separate command numbers for one setting. Frame 1 mutes the music
// through the bar and frame 2 unmutes it through the popup, while the mark is read from the bar
// both times; that gives {1, true, 1} and then {0, false, 0}.
TEST_F(AppTest, MenuTogglesChangeTheSettingAndTheMarkAndMutesActAtOnce) {
    Hooks hooks;
    std::vector<std::tuple<int32_t, bool, int32_t>> seen;  // setting, mark, channel muted
    hooks.before = [&](uint64_t f) {
        if (f == 1) PostMessage(AdvApp()->Window().Handle(), WM_COMMAND, ID_MUTE_BGM, 0);
        if (f == 2) PostMessage(AdvApp()->Window().Handle(), WM_COMMAND, ID_POPUP_MUTE_BGM, 0);
        if (f == 3) PostMessage(AdvApp()->Window().Handle(), WM_COMMAND, ID_POPUP_EFFECT_SKIP, 0);
    };
    hooks.after = [&](uint64_t f) {
        CAdvSystemApp* app = AdvApp();
        if (f <= 2)
            seen.emplace_back(app->ScriptData()->System().bgmMute,
                              app->MenuBar()->FindItem(ID_MUTE_BGM)->checked,
                              app->AppSoundChannels().Music().Muted());
        if (f == 3) {
            EXPECT_EQ(app->ScriptData()->System().effectSkip, 1);
            EXPECT_TRUE(app->MenuBar()->FindItem(ID_EFFECT_SKIP)->checked)
                << "the menu bar's item is marked";
        }
        return f < 3;
    };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_EQ(seen, (std::vector<std::tuple<int32_t, bool, int32_t>>{{1, true, 1}, {0, false, 0}}));
}

// Works on the menu resources and a settings record directly, so it needs neither the fixture nor
// a running application.
TEST(MenuMarks, ReplaysFromTheGalleryGreySavingAndRenameTheFirstItem) {
    auto bar = LoadMenuResource(IDR_MENU_MAIN);
    auto popup = LoadMenuResource(IDR_MENU_POPUP);
    SystemData s{};
    s.fullScreen = 1;
    s.voiceMute = 1;
    s.unreadSkip = 2;  // only exactly 1 counts as on
    // The order matters: mode 5 changes neither greying nor wording, so it is checked against what
    // mode 0 left. Right after mode 2 the save item would still be grey.
    for (int32_t mode : {1, 2, 0, 5}) {
        UpdateMenuBar(*bar, s, mode);
        UpdatePopup(*popup, s, mode);
        // Modes 1 and 2 are the replays; mode 0 must undo both the greying and the renaming they
        // caused.
        bool replay = mode == 1 || mode == 2;
        SCOPED_TRACE(mode);
        EXPECT_TRUE(bar->FindItem(ID_SCREEN_FULL)->checked);
        EXPECT_FALSE(bar->FindItem(ID_SCREEN_WINDOW)->checked);
        EXPECT_TRUE(bar->FindItem(ID_MUTE_VOICE)->checked);
        EXPECT_FALSE(bar->FindItem(ID_UNREAD_SKIP)->checked);
        EXPECT_TRUE(popup->FindItem(ID_POPUP_SCREEN_FULL)->checked);
        EXPECT_TRUE(popup->FindItem(ID_POPUP_MUTE_VOICE)->checked);
        if (mode == 5) {
            // Another mode leaves the greying and the wording as they were (mode 0's here).
            EXPECT_FALSE(bar->FindItem(ID_SAVE)->grayed);
            continue;
        }
        EXPECT_EQ(bar->FindItem(ID_SAVE)->grayed, replay);
        EXPECT_EQ(bar->FindItem(ID_LOAD)->grayed, replay);
        EXPECT_EQ(popup->FindItem(ID_POPUP_SAVE)->grayed, replay);
        EXPECT_EQ(popup->FindItem(ID_POPUP_LOAD)->grayed, replay);
        EXPECT_EQ(CMenu::DisplayText(bar->FindItem(ID_RETURN_TITLE)->text),
                  replay ? "回想ﾓｰﾄﾞへ戻る(R)" : "ﾀｲﾄﾙへ戻る(R)");
        EXPECT_EQ(CMenu::DisplayText(popup->FindItem(ID_POPUP_RETURN_TITLE)->text),
                  replay ? "回想ﾓｰﾄﾞへ戻る" : "ﾀｲﾄﾙへ戻る");
    }
}

}  // namespace

namespace {

TEST_F(AppTest, AScreenModeForcedOnTheCommandLineStaysInStepWithTheSetting) {
    // Must be set before RunApp, which builds the application from options.
    options.fullScreen = 1;
    std::vector<std::pair<int32_t, int32_t>> seen;  // display, setting
    Hooks hooks;
    hooks.before = [&](uint64_t f) {
        if (f == 2) PostMessage(AdvApp()->Window().Handle(), WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    };
    hooks.after = [&](uint64_t f) {
        // Frame 1 is noted before any key is pressed, so {1, 1} shows that the option reached the
        // stored setting as well as the display. The Alt+Enter of frame 2 must then bring both
        // back to 0.
        seen.emplace_back(AdvApp()->Draw()->IsFullScreen(), AdvApp()->FullScreenSetting());
        return f < 2;
    };
    EXPECT_EQ(RunApp(hooks), CAdvSystemApp::kExitOk);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {0, 0}}));
}

}  // namespace
