// The title's galleries on the virtual clock: the opening, locked and open slots, the page
// buttons, the picture viewer, the music gallery's tracks and a recollection scene's return,
// over pictures of plain colours so that each look can be told by a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "screens/gallery_modes.h"
#include "script/data_tables.h"
#include "script/variable_store.h"
#include "support/bmp_writer.h"
#include "support/cp932_text.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

// Paints one colour over the whole picture and returns it as BMP data, ready to be the content of
// an archive entry.
std::vector<uint8_t> Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    BmpPicture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.SetPixel(x, y, r, g, b);
    return WriteBmp(p);
}

// The music buttons: state s in column s, one colour each.
std::vector<uint8_t> MusicButtons() {
    // The sheet is four columns of 345 pixels by nine rows of 45; the rows do not differ in
    // colour.
    BmpPicture p(345 * 4, 45 * 9);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            // Columns 0 to 344 give state 0 with red 40, and columns 1035 to 1379 give state 3
            // with red 190, so the result fits in a byte.
            const int32_t s = x / 345;
            p.SetPixel(x, y, uint8_t(40 + 50 * s), 0, 0);
        }
    return WriteBmp(p);
}

// These are 0xRRGGBB values and must match the colours SetUp paints: the three page backgrounds
// use kBackground, cg001 and mem1 use kOpen, cg000 and mem_no use kLocked. Changing one side alone
// breaks the pixel checks.
constexpr uint32_t kBackground = 0x102030, kOpen = 0x00A000, kLocked = 0x505050;
constexpr uint32_t kFirst = 0xC00000, kSecond = 0x0000C0;

// Runs one gallery at a time with frames stepped by hand. The context's callbacks answer from the
// fixture's fields or write to m_log, so a test judges a gallery by screen pixels, log entries and
// the mode's own state.
class GalleryTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat8888);
        // Time moves only when Frame advances this clock, so a fade takes the same number of
        // frames on every run.
        SetCurrentClock(&m_clock);
        std::vector<ArchiveEntryData> e = {
            {"mode_base.bmp", Solid(800, 600, 0, 0, 0)},
            {"mode_cg000.bmp", Solid(800, 600, 1, 1, 1)},
            {"mode_cg001.bmp", Solid(800, 600, 0x10, 0x20, 0x30)},
            {"mode_mem001.bmp", Solid(800, 600, 0x10, 0x20, 0x30)},
            {"mode_bgm001.bmp", Solid(800, 600, 0x10, 0x20, 0x30)},
            {"cg_botan.bmp", Solid(212, 52, 0x80, 0x80, 0x80)},
            {"cg001.bmp", Solid(252, 480, 0, 0xA0, 0)},
            {"cg000.bmp", Solid(252, 480, 0x50, 0x50, 0x50)},
            {"mem1.bmp", Solid(336, 480, 0, 0xA0, 0)},
            {"mem_no.bmp", Solid(336, 480, 0x50, 0x50, 0x50)},
            {"bgm_parts001.bmp", MusicButtons()},
            {"bgm_parts002.bmp", MusicButtons()},
            {"first.bmp", Solid(800, 600, 0xC0, 0, 0)},
            {"second.bmp", Solid(800, 600, 0, 0, 0xC0)},
        };
        m_archive = std::make_unique<PictureArchive>(e);
        // The manager is given a raw pointer here, so TearDown has to clear it while m_archive is
        // still alive.
        DirectDrawManager().SetPictureArchive(m_archive->get());
        ASSERT_EQ(m_screen.Create(800, 600), 0);
        TransitionContext tc;
        tc.tasks = &m_tasks;
        tc.listeners = &m_listeners;
        tc.pictures = [this] { return m_archive->get(); };
        m_set = std::make_unique<CTransitions>(tc);
        m_vars.LoadTable(GameBytes("name,initial,minimum,maximum\nG_open,1,0,1\nG_shut,0,0,1\n"));
        // Row 0 holds two pictures and row 1 holds one. Only second.bmp counts as seen, so row 0
        // opens through its second picture and row 1 stays locked.
        m_tables.LoadPictures(GameBytes("0,first.bmp,0,second.bmp\n0,never.bmp\n"));
        // The scene table is loaded against m_vars, so the variables come first. G_open starts at
        // 1 and G_shut at 0, which gives one open and one locked scene.
        m_tables.LoadScenes(GameBytes("open.txt,G_open\nshut.txt,G_shut\n"), m_vars);
        std::string music;
        for (int i = 0; i < 10; ++i) music += "track" + std::to_string(i) + ".ogg\n";
        m_tables.LoadMusic(GameBytes(music));
    }
    // The mode goes first because its context points at the tasks, listeners, transitions and
    // tables. The clock and the archive are unregistered before the members they refer to are
    // destroyed.
    void TearDown() override {
        m_mode.reset();
        m_tasks.KillAll();
        m_set.reset();
        m_screen.Release();
        DirectDrawManager().SetPictureArchive(nullptr);
        SetCurrentClock(nullptr);
        SurfaceTest::TearDown();
    }

    GalleryContext Context() {
        GalleryContext c;
        c.tasks = &m_tasks;
        c.listeners = &m_listeners;
        c.transitions = m_set.get();
        c.screen = [this] { return &m_screen; };
        c.mousePos = [this] { return std::pair<int32_t, int32_t>{m_x, m_y}; };
        c.playMusic = [this](const std::string& n) { m_log.push_back("music " + n); };
        c.stopMusic = [this] { m_log.push_back("stop music"); };
        c.playClick = [this](int32_t w) { m_log.push_back("click " + std::to_string(w)); };
        c.drawTitle = [](CDirectDrawSurface& dst) { Fill(dst, 0, 0, 800, 600, 9, 9, 9); };
        c.backToTitle = [this] { m_log.push_back("title"); };
        c.tables = &m_tables;
        c.vars = &m_vars;
        // Starting a track is logged and also sets m_playing, while stopping one only clears the
        // flag; tests therefore check a stop through m_playing and not through the log.
        c.playTrack = [this](const std::string& n) {
            m_log.push_back("play " + n);
            m_playing = true;
        };
        c.stopTrack = [this] { m_playing = false; };
        c.trackPlaying = [this] { return m_playing; };
        c.pictureSeen = [this](const std::string& p) { return p == m_seen; };
        // Nothing is played: the gallery's link is kept as the target of m_scene, and returning
        // true reports the scene as started. A test ends the scene with m_scene.Notify().
        c.startScene = [this](const std::string& script, int32_t entry, CEffectLink& waiter) {
            m_log.push_back("scene " + script + " " + std::to_string(entry));
            m_scene.SetTarget(&waiter);
            return true;
        };
        return c;
    }
    template <typename Mode>
    Mode& Open() {
        auto mode = std::make_unique<Mode>(Context());
        Mode& m = *mode;
        // Moving the pointer leaves the object where it is, so the typed reference stays valid
        // while m_mode owns the mode.
        m_mode = std::move(mode);
        CDirectDrawSurface first;
        first.Create(800, 600);
        m.Prepare(first);
        m.Start();
        // The limit of 80 frames keeps an opening that never reaches step 4 from hanging the test.
        for (int i = 0; i < 80 && m.OpeningStep() != 4; ++i) Frame();
        Settle();
        return m;
    }
    void Frame() {
        // Both phases and the end of the frame see the same time; the 33 ms are added afterwards.
        m_tasks.RunPhase(0);
        m_tasks.RunPhase(1);
        m_tasks.EndFrame();
        m_clock.Advance(33);
    }
    // Frames enough for any fade to end.
    void Settle() {
        // 40 frames of 33 ms make 1320 ms.
        for (int i = 0; i < 40; ++i) Frame();
    }
    void Click(int32_t x, int32_t y, uint32_t msg = WM_LBUTTONUP) {
        m_x = x;
        m_y = y;
        // The frame lets the gallery notice the new mouse position before the button message
        // arrives. The message carries no coordinates, so the position comes from mousePos.
        Frame();
        m_listeners.Dispatch(nullptr, msg, 0, 0, true);
        Settle();
    }
    uint32_t At(int32_t x, int32_t y) { return PixelAt(m_screen.GetPixelView(), x, y); }
    bool Logged(const std::string& s) const {
        return std::find(m_log.begin(), m_log.end(), s) != m_log.end();
    }

    VirtualClock m_clock{1000};
    CTaskManager m_tasks;
    CListenerList m_listeners;
    std::unique_ptr<PictureArchive> m_archive;
    std::unique_ptr<CTransitions> m_set;
    CDirectDrawSurface m_screen;
    VariableStore m_vars;
    DataTables m_tables;
    std::unique_ptr<CGalleryMode> m_mode;
    CEffectLink m_scene;
    std::string m_seen = "second.bmp";
    bool m_playing = false;
    int32_t m_x = 0, m_y = 0;
    std::vector<std::string> m_log;
};

TEST_F(GalleryTest, PicturesSeenOpenTheirEntryWhichShowsItsPicturesOnePerClick) {
    CModeCG& cg = Open<CModeCG>();
    EXPECT_TRUE(Logged("music bgm18.ogg"));
    EXPECT_EQ(At(10, 10), kBackground);
    EXPECT_EQ(At(470, 120), kOpen);      // entry 0: its second picture was seen
    EXPECT_EQ(At(470, 220), kLocked);    // entry 1: never seen
    EXPECT_EQ(cg.HitTest(470, 220), 0);  // and cannot be clicked
    EXPECT_EQ(cg.HitTest(470, 120), CGalleryMode::kFirstSlot);
    m_x = 470, m_y = 120;
    Frame();
    EXPECT_NE(At(470, 120), kOpen);  // lit while hovered

    Click(470, 120);
    // The view starts at the entry's first picture, although only the second one was marked as
    // seen.
    EXPECT_EQ(At(400, 300), kFirst);
    Click(10, 10);
    EXPECT_EQ(At(400, 300), kSecond);
    Click(10, 10);  // no third picture: back to the page
    EXPECT_EQ(cg.Viewed(), -1);
    EXPECT_EQ(cg.ClickPhase(), 0);
    EXPECT_EQ(At(10, 10), kBackground);

    Click(100, 537);  // back
    EXPECT_TRUE(Logged("title"));
    EXPECT_TRUE(Logged("music bgm17.ogg"));
    EXPECT_FALSE(cg.Running());
    EXPECT_EQ(At(400, 300), 0x090909u);  // faded to the title's picture
}

TEST_F(GalleryTest, MusicTracksPlayAndStopAndEveryTrackHasAPage) {
    CModeBgm& bgm = Open<CModeBgm>();
    EXPECT_EQ(bgm.PageCount(), 2);  // ten tracks: nine on the first page, one on the second
    Click(725, 47);                 // previous from the first page: the last
    EXPECT_EQ(bgm.Page(), 1);
    // With two pages, a step in either direction from page 1 leads to page 0.
    Click(420, 47);
    EXPECT_EQ(bgm.Page(), 0);

    // Logged searches the whole log, so it is emptied to make the checks below speak of this click
    // alone.
    m_log.clear();
    Click(500, 130);  // track 0
    EXPECT_TRUE(Logged("play track0.ogg"));
    EXPECT_TRUE(Logged("stop music"));
    EXPECT_FALSE(Logged("click 1"));  // a track's button makes no click sound
    EXPECT_EQ(bgm.Track(), 0);
    m_log.clear();
    Click(500, 130);  // the playing track again: silence
    EXPECT_FALSE(m_playing);
    EXPECT_EQ(bgm.Track(), -1);
    EXPECT_FALSE(Logged("play track0.ogg"));

    // The track is started once more so that leaving the gallery has something to stop.
    Click(500, 130);
    Click(10, 10, WM_RBUTTONUP);  // a right click goes back, and the track stops
    EXPECT_TRUE(Logged("click 2"));
    EXPECT_FALSE(m_playing);
    EXPECT_FALSE(bgm.Running());
}

TEST_F(GalleryTest, AnOpenSceneIsPlayedAndTheGalleryComesBackWhenItEnds) {
    CModeScene& scenes = Open<CModeScene>();
    EXPECT_EQ(At(450, 120), kOpen);
    EXPECT_EQ(At(450, 220), kLocked);
    EXPECT_EQ(scenes.HitTest(450, 220), 0);
    Click(450, 120);
    EXPECT_TRUE(Logged("scene open.txt 0"));
    EXPECT_EQ(scenes.ClickPhase(), 2);
    // The fill replaces the gallery's picture, so the background colour checked at the end proves
    // that the page was drawn again.
    Fill(m_screen, 0, 0, 800, 600, 7, 7, 7);  // what the scene left on the screen
    Settle();
    EXPECT_EQ(scenes.ClickPhase(), 2);  // still waiting for the scene
    m_scene.Notify();
    Settle();
    EXPECT_EQ(scenes.ClickPhase(), 0);
    EXPECT_EQ(At(10, 10), kBackground);
    EXPECT_TRUE(scenes.Running());
}

}  // namespace
