// The window commands' presentation side: the window parts follow the window records, are
// ordered by WinSetPry, rebuilt by WinMode, MesPos and WinClear, and WinImage puts a picture in
// a window's frame (a missing one leaves the text where it was).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/diagnostics.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "script/command_presenters.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "script/system_data.h"
#include "support/bmp_writer.h"
#include "support/cp932_text.h"
#include "text/mes_win_draw.h"
#include "text/page_appender.h"
#include "text/window_presenters.h"

using namespace tessaroy;

namespace {

class WindowPresentersTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat888);
        ASSERT_TRUE(renderer.Init());
        ResetDataErrors();
        InstallPageAppender(data);
        SetSystemDefaults(system, 0);
        system.antiAlias = 0;
        SceneContext scene;
        scene.pictures = [this] { return archive.get(); };
        composer.SetContext(scene);
        CreateWindowLayers(data.State(), composer, &system);
        data.State().windowDisplay = 1;
        CMesWinDraw::Wiring w;
        w.state = &data.State();
        w.system = &system;
        w.renderer = &renderer;
        w.pool = &composer.Pool();
        windows.SetWiring(w);
        WindowPresenterContext c;
        c.composer = &composer;
        c.windows = &windows;
        c.requestRedraw = [this] { ++redraws; };
        AddWindowPresenters(presenters, c);
    }
    void Exec(const char* command) {
        const std::string st = GameText(command);
        const StepResult r = data.ParseCommand(st.data(), st.size());
        ASSERT_NE(r, StepResult::kIgnored) << command;
        presenters.Run(data);
    }
    const LayerRecord& Entry(int i) { return data.State().systemLayers[i]; }

    PictureArchive archive{{{"win.bmp", WriteBmp(MakePatternPicture(100, 50, true))}}};
    CTextDraw renderer;
    CScriptData data;
    SystemData system{};
    CSceneComposer composer;
    CMesWinDraw windows;
    CCommandPresenters presenters;
    int redraws = 0;
};

TEST_F(WindowPresentersTest, PartsFollowTheWindowRecords) {
    Exec("<WinPos 100,200>");
    EXPECT_EQ(Entry(kFrameEntry).x, 100);
    EXPECT_EQ(Entry(kTextEntry).y, 200);
    Exec("<WinFrame ON>");
    EXPECT_EQ(Entry(kFrameEntry).shown, 1u);
    EXPECT_EQ(Entry(kTextEntry).shown, 1u);
    Exec("<WinFrame OFF>");
    EXPECT_EQ(Entry(kFrameEntry).shown, 0u);
    EXPECT_EQ(Entry(kTextEntry).shown, 1u);  // the text stays

    // A lower value is drawn later: window 2 in front of 1 in front of 0, each text over its
    // frame.
    Exec("<WinSetPry 2,1,0>");
    EXPECT_EQ(Entry(kFrameEntry).priority, 21);
    EXPECT_EQ(Entry(kTextEntry + 2).priority, 0);
    std::vector<uint32_t> order;
    for (uint32_t e : data.State().systemOrder)
        if (e < 6) order.push_back(e);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 3, 1, 4, 2, 5}));
    EXPECT_EQ(data.State().systemOrder[9], uint32_t(kHighlightEntry));  // the bar in front

    Exec("<WinMode Novel>");
    EXPECT_EQ(Entry(kFrameEntry).y, 10);
    EXPECT_EQ(Entry(kTextEntry).height, 580);
    Exec("<MesPos 50,60>");
    EXPECT_EQ(Entry(kTextEntry).x, 50);
    EXPECT_EQ(Entry(kTextEntry).y, 60);
    EXPECT_EQ(Entry(kFrameEntry).x, 10);
    EXPECT_GT(redraws, 0);

    // A window moved as far as the store allows is drawn (nowhere) without overflowing.
    Exec("<WinPos 2147483647,-2147483647>");
    Exec("<WinFrame ON>");
    CDirectDrawSurface screen;
    ASSERT_EQ(screen.Create(800, 600), 0);
    windows.DrawWindowParts(screen);
}

TEST_F(WindowPresentersTest, WinClearEmptiesTheWindow) {
    AppendText(data.CurrentPage(), data.CurrentFont(), GameText("田田"));
    windows.RebuildWindows(false, false);
    auto ink = [&] {
        const PlaneView a = windows.TextSurface(0)->GetAlphaView();
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) n += a.Row(y)[x] != 0;
        return n;
    };
    EXPECT_GT(ink(), 0);
    Exec("<WinClear>");
    EXPECT_EQ(data.CurrentPage().cellCount, 0);
    EXPECT_EQ(ink(), 0);
}

TEST_F(WindowPresentersTest, WinImagePutsThePictureInTheFrame) {
    Exec("<WinFrame ON>");
    Exec("<WinImage win.bmp>");
    CDirectDrawSurface* frame = windows.FrameSurface(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 100);
    EXPECT_EQ(Entry(kFrameEntry).shown, 1u);
    EXPECT_EQ(Entry(kFrameEntry).x, 10);
    CDirectDrawSurface* text = windows.TextSurface(0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Height(), 50);
    EXPECT_EQ(PixelAt(text->GetPixelView(), 3, 3), 0x808080u);
    EXPECT_EQ(text->GetAlphaView().Row(3)[3], 128);
    // The picture stays through a rebuild; the text surface is cleared for the page.
    const uint32_t before = PixelAt(frame->GetPixelView(), 7, 7);
    windows.RebuildWindows(false, false);
    EXPECT_EQ(PixelAt(frame->GetPixelView(), 7, 7), before);
    EXPECT_EQ(text->GetAlphaView().Row(3)[3], 0);

    // A missing picture is reported; the window keeps a text surface to show its pages on.
    Exec("<WinCurrent 1>");
    Exec("<WinImage missing.bmp>");
    EXPECT_GE(DataErrorCount(), 1);
    EXPECT_EQ(windows.FrameSurface(1), nullptr);
    ASSERT_NE(windows.TextSurface(1), nullptr);
    EXPECT_EQ(windows.TextSurface(1)->Width(), 800);
    EXPECT_EQ(windows.AttachWindow(1), 0);
}

}  // namespace
