// The front end: start-up in each pixel format, what each frame hands to the frame sink, the
// pacing, the loss of the screen, and the paint, activation and display-change messages.
#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/display_mode.h"
#include "core/error_log.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "support/bmp_writer.h"

using namespace tessaroy;

namespace {

// Keeps what each present copied, converted to 0x00RRGGBB, in a frame of its own.
class CapturingSink : public IFrameSink {
public:
    // Records every call, even one with an empty rectangle, so tests can count presents as well as
    // compare areas. The first call sizes the screen and fills it with 0xDEADBEEF, which no
    // converted pixel equals because their top byte is zero; a pixel that was never copied
    // therefore stays visible. Converted pixels go to the same position they have in the frame.
    void Present(const PixelView& frame, const FrameRect& dirty) override {
        rects.push_back(dirty);
        if (screen.empty()) {
            width = frame.width;
            screen.assign(static_cast<size_t>(frame.width) * frame.height, 0xDEADBEEF);
        }
        if (!dirty.Empty())
            ConvertToXrgb8888(frame, dirty, &screen[dirty.top * width + dirty.left], width);
    }
    std::vector<FrameRect> rects;
    // Kept from one present to the next, so it adds up partial copies as a real screen does. A
    // test that changes format starts with a fresh sink.
    std::vector<uint32_t> screen;
    int32_t width = 0;
};

bool Same(const FrameRect& a, const FrameRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DrawTest : public SurfaceTest {
protected:
    // The base fixture is set up first. The virtual clock then lets frame pacing be measured
    // exactly, and the observer collects message box texts instead of a person having to close the
    // boxes.
    void SetUp() override {
        SurfaceTest::SetUp();
        SetCurrentClock(&m_clock);
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        SetMessageBoxObserver([this](const std::string&, const std::string& text, int32_t) {
            m_boxes.push_back(text);
        });
    }
    void TearDown() override {
        // The observer captures this fixture and the clock is one of its members, so both are
        // detached before the fixture goes away.
        SetMessageBoxObserver(nullptr);
        SetCurrentClock(nullptr);
        SurfaceTest::TearDown();
    }
    // A front end started in a format (0: GDI mode), with its sink attached.
    std::unique_ptr<CDraw> Start(int32_t format, int32_t width = 800, int32_t height = 600) {
        // The front end is given the address of m_sink, so it must not outlive the fixture; each
        // test holds it in a local variable.
        auto draw = std::make_unique<CDraw>();
        draw->SetFrameSink(&m_sink);
        // Format 0 turns on the GDI flag and passes kPixelFormat8888 as the requested format, yet
        // the back buffer then reports the bitmap format.
        EXPECT_EQ(draw->Init(nullptr, width, height, 0, kMemorySystem, format == 0 ? 1 : 0,
                             format == 0 ? kPixelFormat8888 : format),
                  1);
        return draw;
    }

    VirtualClock m_clock{1000};
    CapturingSink m_sink;
    std::vector<std::string> m_boxes;
};

}  // namespace

TEST_F(DrawTest, StartsInTheRequestedFormatAndShowsTheFirstFrameWhole) {
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(format);
        // Without a fresh sink the rectangles of the previous format would still be counted and
        // the old screen would hide missing pixels.
        m_sink = CapturingSink();
        auto draw = Start(format);
        EXPECT_EQ(draw->Name(), "CDraw::Flip");
        EXPECT_EQ(draw->ListenerName(), "CDraw");
        EXPECT_EQ(draw->BackBuffer().GetPixelFormat(), format);
        EXPECT_EQ(draw->Primary().GetPixelFormat(), format);
        EXPECT_EQ(draw->BackBuffer().Height(), 600);
        EXPECT_EQ(draw->BackBuffer().PresentOnPaint(), 1);
        EXPECT_EQ(draw->FrameRate().FramesPerSecond(), 30u);
        EXPECT_TRUE(draw->SaveBitmap().Valid());
        draw->Run(0);
        ASSERT_EQ(m_sink.rects.size(), 1u);
        EXPECT_TRUE(Same(m_sink.rects[0], FrameRect{0, 0, 800, 600}));
        // The bottom right pixel is black rather than the sink's filler, so the first copy reached
        // the far corner.
        EXPECT_EQ(m_sink.screen[599 * 800 + 799], 0u);
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_F(DrawTest, OnlyTheDirtyRectangleIsCopiedAndUnchangedFramesAreStillPaced) {
    auto draw = Start(kPixelFormat8888);
    // The first frame is always shown whole, so it is used up here before the dirty rectangle is
    // tested.
    draw->Flip();
    m_sink.rects.clear();

    const uint32_t before = m_clock.Now();
    for (int i = 0; i < 3; ++i) draw->Flip();
    ASSERT_EQ(m_sink.rects.size(), 3u);
    for (const FrameRect& r : m_sink.rects) EXPECT_TRUE(r.Empty());
    // Three frames at 30 per second take exactly 100 ms. Dropping the fraction each time would
    // give 99 and let the pace drift.
    EXPECT_EQ(m_clock.Now() - before, 100u);  // 33 + 33 + 34 ms

    // Marks are joined into one enclosing rectangle, not kept as a list: (10, 20, 30, 40) and
    // (700, 500, 900, 700) span (10, 20, 900, 700), which is cut to the 800 by 600 frame.
    draw->BackBuffer().MarkDirty(10, 20, 30, 40);
    draw->BackBuffer().MarkDirty(700, 500, 900, 700);  // beyond the frame: cut to it
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{10, 20, 800, 600}));
    EXPECT_FALSE(draw->BackBuffer().IsDirty());

    // Suppressed presenting touches nothing, keeps the dirt for later, and still paces.
    draw->SetNoPresent(1);
    draw->BackBuffer().MarkDirty(0, 0, 5, 5);
    const size_t presents = m_sink.rects.size();
    const uint32_t t = m_clock.Now();
    draw->Flip();
    draw->Flip();
    EXPECT_EQ(m_sink.rects.size(), presents);
    // Two frames take at least 33 ms each; the carried fraction may add one more, so only the
    // lower bound is checked.
    EXPECT_GE(m_clock.Now() - t, 66u);
    draw->SetNoPresent(0);
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 0, 5, 5}));
}

TEST_F(DrawTest, GdiModeCopiesTheWholeFrameEveryTime) {
    auto draw = Start(kPixelFormatDib);
    draw->Flip();
    // Nothing was marked since the first Flip, yet the whole frame is copied again, unlike in the
    // other modes.
    draw->Flip();
    ASSERT_EQ(m_sink.rects.size(), 2u);
    EXPECT_TRUE(Same(m_sink.rects[1], FrameRect{0, 0, 800, 600}));
}

TEST_F(DrawTest, FullScreenWithTheMenuShownCopiesEverythingBelowIt) {
    auto draw = Start(kPixelFormat565);
    int32_t switched = -1;
    // Switching() is 1 only while the callback runs. The display change caused by the switch can
    // thus be told from one that comes from outside.
    draw->SetFullScreenSwitcher([&](int32_t on) {
        switched = on;
        EXPECT_EQ(draw->Switching(), 1);
    });
    draw->SwitchFullScreen(1);
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(draw->Switching(), 0);
    // Uses up the first whole frame, so the rectangle seen next can only come from the menu
    // height.
    draw->Flip();
    draw->SetShownMenuHeight(19);
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 19, 800, 600}));
    // With the menu hidden, full screen goes back to copying just what was marked.
    draw->SetShownMenuHeight(0);
    draw->BackBuffer().MarkDirty(1, 2, 3, 4);
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{1, 2, 3, 4}));
}

TEST_F(DrawTest, TheWindowsDisplayModeDecidesOnceLinked) {
    // Derives from the display mode only to set its state directly. It is declared before the
    // front end, so it outlives the pointer handed over below.
    struct Mode : CDisplayMode {
        void Set(int32_t fullScreen, int32_t menu) {
            m_fullScreen = fullScreen;
            m_shownMenuHeight = menu;
        }
    } mode;
    auto draw = Start(kPixelFormat8888);
    // The front end's own values differ from the linked ones on purpose: a top edge of 23 instead
    // of 50 shows which source was used. After the mode is set to windowed, the front end's own
    // full-screen state must not bring back the large copy.
    draw->SetShownMenuHeight(50);
    draw->SetFullScreenState(1);
    draw->SetDisplayMode(&mode);
    mode.Set(1, 23);
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 23, 800, 600}));
    mode.Set(0, 0);
    draw->Flip();
    EXPECT_TRUE(m_sink.rects.back().Empty());
}

TEST_F(DrawTest, ALostScreenIsRestoredAndThenShownWhole) {
    auto draw = Start(kPixelFormat8888);
    draw->Flip();
    const size_t presents = m_sink.rects.size();
    // The Flip that meets the lost screen presents nothing, logs the error and restores the
    // surface. Only the next one shows the picture, and it shows all of it, because the small
    // marked area would not be enough to refill a restored screen.
    draw->Primary().Lose();
    draw->BackBuffer().MarkDirty(0, 0, 8, 8);
    draw->Flip();
    EXPECT_EQ(m_sink.rects.size(), presents);
    EXPECT_EQ(ErrorLog().LastMessage(), "Flip 88760007");
    EXPECT_FALSE(draw->Primary().IsLost());
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 0, 800, 600}));
}

TEST_F(DrawTest, ARefusedBackBufferFallsBackToABitmapOrEndsStartUp) {
    // The refused surfaces are replaced by bitmaps, so start-up still succeeds after one message
    // box, although 565 was asked for.
    DirectDrawManager().FailAllocations(2, DDERR_OUTOFMEMORY);
    {
        auto draw = std::make_unique<CDraw>();
        draw->SetFrameSink(&m_sink);
        ASSERT_EQ(draw->Init(nullptr, 800, 600, 0, kMemorySystem, 0, kPixelFormat565), 1);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], "SecondarySurfaceの作成に失敗" + std::to_string(DDERR_OUTOFMEMORY));
        EXPECT_EQ(draw->BackBuffer().GetPixelFormat(), kPixelFormatDib);
        EXPECT_EQ(draw->Primary().GetPixelFormat(), kPixelFormatDib);
        draw->Flip();
        EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 0, 800, 600}));
        // A display change in this state rebuilds nothing.
        const uint8_t* pixels = draw->BackBuffer().Pixels();
        draw->WndProc(nullptr, WM_DISPLAYCHANGE, 0, 0);
        // The pixel address is unchanged, so the bitmap was neither freed nor made anew.
        EXPECT_EQ(draw->BackBuffer().Pixels(), pixels);
    }
    m_boxes.clear();
    auto none = std::make_unique<CDraw>();
    // A width of zero rules out the fallback bitmap as well, so Init returns 0 after two message
    // boxes and leaves no surface behind.
    EXPECT_EQ(none->Init(nullptr, 0, 600, 0, kMemorySystem, 0, kPixelFormat8888), 0);
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_FALSE(none->BackBuffer().HasSurface());
}

TEST_F(DrawTest, PaintPresentsTheWholeFrameAtOnce) {
    auto draw = Start(kPixelFormat888);
    draw->Flip();
    const size_t presents = m_sink.rects.size();
    // The message goes to the back buffer itself, not to the front end. It presents at once,
    // without waiting for a Flip, and covers the whole frame although nothing is marked.
    EXPECT_EQ(draw->BackBuffer().WndProc(nullptr, WM_PAINT, 0, 0), 0);
    ASSERT_EQ(m_sink.rects.size(), presents + 1);
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 0, 800, 600}));
}

TEST_F(DrawTest, TheLastFrameSurvivesDeactivationAndADisplayChange) {
    const BmpPicture pic = MakePatternPicture(800, 600, false);
    // Declared before the front end and the surface, so the archive is still there when the
    // display change reads the picture again.
    PictureArchive arc({{"bg.bmp", WriteBmp(pic)}});
    auto draw = Start(kPixelFormat8888);
    DirectDrawManager().SetPictureArchive(arc.get());
    CDirectDrawSurface bg;
    ASSERT_EQ(bg.Load("bg.bmp"), 0);
    int32_t switchedTo = -1;
    draw->SetFullScreenSwitcher([&](int32_t on) { switchedTo = on; });
    draw->SwitchFullScreen(1);

    CDirectDrawSurface& back = draw->BackBuffer();
    ASSERT_EQ(BitBlt(*back.GetDC(), 0, 0, 800, 600, *bg.GetDC(), 0, 0), 1);
    // Losing the activation leaves full screen through the switcher and keeps a copy of the
    // current frame for a later rebuild.
    draw->WndProc(nullptr, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(switchedTo, 0);
    EXPECT_EQ(draw->IsFullScreen(), 0);

    // Our own switch in progress: the display change is left alone.
    std::memset(back.GetPixelView().Row(7), 0, 800 * 4);
    draw->SetSwitching(1);
    draw->WndProc(nullptr, WM_DISPLAYCHANGE, 0, 0);
    EXPECT_EQ(PixelAt(back.GetPixelView(), 3, 7), 0u);
    draw->SetSwitching(0);

    // Blackening a row of the loaded picture means that only reading it again from the archive can
    // bring its colours back.
    std::memset(bg.GetPixelView().Row(0), 0, 800 * 4);
    draw->Flip();
    EXPECT_EQ(draw->WndProc(nullptr, WM_DISPLAYCHANGE, 0, 0), 0);
    EXPECT_EQ(ErrorLog().LastMessage(), "CDirectDrawManager::Reload");
    // Every surface rebuilt: the picture from the archive, the frame from the save bitmap.
    for (int32_t y : {0, 7, 599})
        for (int32_t x : {0, 3, 799}) {
            // Picture bytes are in blue, green, red order, hence the reversed indices. Row 7 of
            // the back buffer was still black before this display change; its colours return
            // because the saved frame was taken before the row was cleared.
            const uint8_t* c = pic.Pixel(x, y);
            const uint32_t want = ShownColour(kPixelFormat8888, c[2], c[1], c[0]);
            EXPECT_EQ(PixelAt(bg.GetPixelView(), x, y), want);
            EXPECT_EQ(PixelAt(back.GetPixelView(), x, y), want);
        }
    draw->Flip();
    EXPECT_TRUE(Same(m_sink.rects.back(), FrameRect{0, 0, 800, 600}));

    EXPECT_EQ(draw->WndProc(nullptr, WM_DESTROY, 0, 0), 0);
    // The loaded surface is still in scope here, so the list is emptied by the message and not by
    // destructors.
    EXPECT_TRUE(DirectDrawManager().Registered().empty());
}

// The same archive picture shown through the front end in all five modes: the screens agree,
// 16-bit modes up to the bits they keep.
TEST_F(DrawTest, APictureShowsTheSameColoursInEveryMode) {
    BmpPicture pic = MakePatternPicture(800, 600, true);
    // White and pure green have known results in every mode, including the 16-bit ones, where a
    // full channel must widen to 255. Checking them as plain numbers does not depend on
    // ShownColour.
    pic.SetPixel(0, 0, 255, 255, 255);
    pic.SetPixel(1, 0, 0, 255, 0);
    PictureArchive arc({{"title.bmp", WriteBmp(pic)}});
    std::vector<uint32_t> reference;
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(format);
        m_sink = CapturingSink();
        auto draw = Start(format);
        DirectDrawManager().SetPictureArchive(arc.get());
        CDirectDrawSurface title;
        ASSERT_EQ(title.Load("title.bmp"), 0);
        ASSERT_EQ(BitBlt(*draw->BackBuffer().GetDC(), 0, 0, 800, 600, *title.GetDC(), 0, 0), 1);
        draw->BackBuffer().MarkDirty(0, 0, 800, 600);
        draw->Flip();
        ASSERT_EQ(m_sink.screen.size(), 800u * 600u);
        EXPECT_EQ(m_sink.screen[0], 0xFFFFFFu);
        EXPECT_EQ(m_sink.screen[1], 0x00FF00u);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const uint8_t* c = pic.Pixel(x, y);
                ASSERT_EQ(m_sink.screen[y * 800 + x], ShownColour(format, c[2], c[1], c[0]))
                    << x << "," << y;
            }
        // This needs kAllFormats to list kPixelFormat888 before the two formats compared with it;
        // otherwise the reference would still be empty and the comparison would fail.
        if (format == kPixelFormat888) reference = m_sink.screen;
        if (format == kPixelFormat8888 || format == kPixelFormatDib) {
            EXPECT_EQ(m_sink.screen, reference);
        }
    }
}

// Frame dumps of the back buffer: a picture made of colours that every format holds exactly
// gives the same PNG file in all five modes.
TEST_F(DrawTest, FrameDumpsAreIdenticalInEveryModeForColoursAllFormatsHold) {
    // Collects the grey levels that both 16-bit formats show exactly as 24 bits do. A grey level
    // tests all three channels at once, so any mix of these levels is exact too.
    std::vector<uint8_t> levels;
    for (int v = 0; v < 256; ++v)
        if (ShownColour(kPixelFormat555, v, v, v) == ShownColour(kPixelFormat888, v, v, v) &&
            ShownColour(kPixelFormat565, v, v, v) == ShownColour(kPixelFormat888, v, v, v))
            levels.push_back(static_cast<uint8_t>(v));
    // With too few levels the picture would be nearly flat, and equal files would prove little.
    ASSERT_GE(levels.size(), 4u);
    BmpPicture pic(800, 600);
    // Each channel follows its own pattern, by column, by row and by blocks of 7 by 5, so swapped
    // channels or axes change the picture.
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            pic.SetPixel(x, y, levels[x % levels.size()], levels[y % levels.size()],
                         levels[(x / 7 + y / 5) % levels.size()]);
    PictureArchive arc({{"cg.bmp", WriteBmp(pic)}});
    std::vector<uint8_t> first;
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(format);
        auto draw = Start(format);
        DirectDrawManager().SetPictureArchive(arc.get());
        CDirectDrawSurface cg;
        ASSERT_EQ(cg.Load("cg.bmp"), 0);
        ASSERT_EQ(BitBlt(*draw->BackBuffer().GetDC(), 0, 0, 800, 600, *cg.GetDC(), 0, 0), 1);
        const std::string path =
            (arc.Folder() / ("frame" + std::to_string(format) + ".png")).string();
        ASSERT_TRUE(WriteFramePng(draw->BackBuffer().GetPixelView(), path.c_str()));
        auto bytes = ReadWholeFile(path);
        ASSERT_TRUE(bytes.has_value());
        // The first format's file becomes the reference for the rest. Comparing inside EXPECT_TRUE
        // keeps a failure from printing the files' bytes.
        if (first.empty())
            first = *bytes;
        else
            EXPECT_TRUE(*bytes == first);
    }
}
