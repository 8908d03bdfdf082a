// Surfaces: creation with the spare rows, loading in every pixel format, the registry, loss,
// restore and rebuilding after a display change, and GDI mode.
#include "gfx/direct_draw_surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/error_log.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/messages.h"
#include "support/bmp_writer.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

// Runs surfaces through their whole life on the shared fixture: created or loaded, drawn on, lost,
// restored or rebuilt, and released, in the DirectDraw formats and in GDI mode. The process-wide
// manager ties the steps together, holding the list of surfaces, the picture archive, the row
// padding and the errors a test asks for. StartDevice resets that manager, so a test calls it
// first and sets the archive and padding afterwards. The helpers here compare a surface with its
// source picture as the screen would show it, spoil its pixels so that a later reload is visible,
// and test for black.
void ExpectShowsPicture(const CDirectDrawSurface& s, const BmpPicture& p) {
    const PixelView view = s.GetPixelView();
    ASSERT_FALSE(view.Empty());
    ASSERT_EQ(view.width, p.width);
    ASSERT_EQ(view.height, p.height);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            // The picture stores blue, green, red, hence the reversed indices. A 16-bit surface
            // loses low bits, so exact equality with the source would fail: a red of 100 is kept
            // as 12 and shown as 12 * 8 + 3 = 99.
            const uint8_t* c = p.Pixel(x, y);
            ASSERT_EQ(PixelAt(view, x, y), ShownColour(view.format, c[2], c[1], c[0]))
                << "format " << view.format << " at " << x << "," << y;
        }
}

// Only the visible pixels are overwritten; row padding and the spare rows keep their bytes. In the
// 24-bit and 32-bit formats each pixel then shows as 0xA5A5A5.
void Scribble(CDirectDrawSurface& s) {
    const PixelView v = s.GetPixelView();
    for (int32_t y = 0; y < v.height; ++y)
        std::memset(v.Row(y), 0xA5, static_cast<size_t>(v.width) * BytesPerPixel(v.format));
}

// A view without rows also counts as black, so callers check the size or the state of the surface
// as well.
bool IsBlack(const CDirectDrawSurface& s) {
    const PixelView v = s.GetPixelView();
    for (int32_t y = 0; y < v.height; ++y)
        for (int32_t x = 0; x < v.width; ++x)
            if (PixelAt(v, x, y) != 0) return false;
    return true;
}

}  // namespace

TEST_F(SurfaceTest, CreatedSurfaceReportsItsHeightHasSpareRowsAndRefusesASecondCreate) {
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(format);
        StartDevice(format);
        CDirectDrawSurface s;
        ASSERT_EQ(s.Create(800, 600), 0);
        EXPECT_EQ(s.GetPixelFormat(), format);
        EXPECT_EQ(s.Width(), 800);
        EXPECT_EQ(s.Height(), 600);
        const PixelView v = s.GetPixelView();
        ASSERT_EQ(v.height, 600);
        // The pitch may exceed the row's own bytes, so rows are reached through Row or the pitch,
        // not by width.
        EXPECT_GE(v.pitch, 800 * BytesPerPixel(format));
        EXPECT_EQ(s.Lock(), v.pixels);
        s.Unlock();
        // The two rows below the picture belong to the surface.
        std::memset(v.Row(601), 0x11, static_cast<size_t>(v.pitch));
        EXPECT_EQ(s.AlphaPlane().Width(), 800);
        EXPECT_FALSE(s.IsDirty());

        // A refused second Create must leave the size, the pixel memory and the single
        // registration as they were.
        EXPECT_EQ(s.Create(10, 10), 1);
        EXPECT_EQ(s.Width(), 800);
        EXPECT_EQ(s.GetPixelView().pixels, v.pixels);
        // Counted rather than looked up, because IsRegistered would not reveal a surface listed
        // twice.
        size_t listed = 0;
        for (auto* r : DirectDrawManager().Registered()) listed += (r == &s);
        EXPECT_EQ(listed, 1u);
        s.Release();
        EXPECT_FALSE(DirectDrawManager().IsRegistered(&s));
        EXPECT_FALSE(s.HasSurface());
        EXPECT_EQ(s.Lock(), nullptr);
    }
}

TEST_F(SurfaceTest, LoadedPictureHasTheSameColoursInEveryFormatAndPitch) {
    const BmpPicture p = MakePatternPicture(37, 11, true);
    PictureArchive arc({{"ev01.bmp", WriteBmp(p)}});
    for (int32_t padding : {0, 12}) {
        for (int32_t format : kAllFormats) {
            SCOPED_TRACE(testing::Message() << "format " << format << " padding " << padding);
            StartDevice(format);
            // Set after StartDevice, which resets the manager, and before Load, which makes the
            // surface with this padding.
            DirectDrawManager().SetPitchPadding(padding);
            DirectDrawManager().SetPictureArchive(arc.get());
            CDirectDrawSurface s;
            // Without an archive argument Load takes the one set in the manager.
            ASSERT_EQ(s.Load("ev01.bmp"), 0);
            ExpectShowsPicture(s, p);
            EXPECT_EQ(s.HasAlpha(), 1);
            EXPECT_EQ(s.SourceName(), "ev01.bmp");
            EXPECT_TRUE(DirectDrawManager().IsRegistered(&s));
            for (int32_t y = 0; y < p.height; ++y)
                ASSERT_EQ(std::memcmp(s.GetAlphaView().Row(y), &p.alpha[y * p.width], p.width), 0);
            // The picture has alpha, but it is kept in the separate alpha plane: the fourth byte
            // of a 32-bit pixel stays 0.
            if (format == kPixelFormat8888) {
                for (int32_t x = 0; x < p.width; ++x)
                    ASSERT_EQ(s.GetPixelView().Row(3)[4 * x + 3], 0);
            }
            // The padding after each row and the two spare rows are zero.
            if (format != kPixelFormatDib) {
                const PixelView v = s.GetPixelView();
                const int32_t used = p.width * BytesPerPixel(format);
                // Picture rows are checked from their first unused byte, the spare rows from byte
                // 0. In a 16-bit format 37 pixels use 74 bytes, so rows 0 to 10 start at byte 74
                // and rows 11 and 12 at 0.
                for (int32_t y = 0; y < p.height + 2; ++y)
                    for (int32_t x = y < p.height ? used : 0; x < v.pitch; ++x)
                        ASSERT_EQ(v.Row(y)[x], 0) << "row " << y << " byte " << x;
            }
        }
    }
}

// Pictures one after another, larger and smaller, from the archive and as loose files, one too
// large for the buffer kept between pictures: each shows itself alone, nothing of the last.
TEST_F(SurfaceTest, EachPictureOfASeriesShowsOnlyItself) {
    const BmpPicture pictures[] = {
        MakePatternPicture(64, 40, true), MakePatternPicture(9, 5, false),
        MakePatternPicture(31, 17, true), MakePatternPicture(1800, 1600, true)};
    std::vector<ArchiveEntryData> files;
    for (size_t i = 0; i < std::size(pictures); ++i)
        files.push_back({"p" + std::to_string(i) + ".bmp", WriteBmp(pictures[i])});
    PictureArchive arc(files);
    testsupport::TempDir loose;
    for (const ArchiveEntryData& f : files)
        loose.Write(f.name, std::string(f.data.begin(), f.data.end()));
    // The folder is static in CDIB and outlives the test, which is why it is emptied again at the
    // end.
    CDIB::SetWorkingFolder(loose.Path() + "/");
    StartDevice(kPixelFormat8888);
    // With a null archive the same names are read as loose files from the working folder.
    for (CArchive* from : {arc.get(), static_cast<CArchive*>(nullptr)}) {
        DirectDrawManager().SetPictureArchive(from);
        // Small pictures follow large ones, and picture 1, without alpha, follows pictures that
        // have it, so pixels or alpha left from the one before would show.
        for (size_t i : {0, 1, 2, 3, 1, 0}) {
            SCOPED_TRACE(testing::Message() << files[i].name << (from ? " archived" : " loose"));
            CDirectDrawSurface s;
            ASSERT_EQ(s.Load(files[i].name), 0);
            ExpectShowsPicture(s, pictures[i]);
            EXPECT_EQ(s.HasAlpha(), pictures[i].alpha.empty() ? 0 : 1);
            // A picture without alpha must have a plane of zeros, not merely report that it has
            // none.
            const PlaneView a = s.GetAlphaView();
            for (int32_t y = 0; y < pictures[i].height; ++y)
                for (int32_t x = 0; x < pictures[i].width; ++x)
                    ASSERT_EQ(a.Row(y)[x],
                              pictures[i].alpha.empty()
                                  ? 0
                                  : pictures[i].alpha[size_t(y) * pictures[i].width + x]);
        }
    }
    CDIB::SetWorkingFolder("");
}

TEST_F(SurfaceTest, MissingOrInvalidPicturesRegisterNothing) {
    std::vector<uint8_t> eightBit = WriteBmp(MakePatternPicture(4, 4, false));
    // Byte 28 of a BMP file is the low byte of its bits per pixel, 14 bytes into the info header
    // that follows the 14-byte file header.
    eightBit[28] = 8;
    PictureArchive arc({{"bad.bmp", eightBit}});
    for (int32_t format : {kPixelFormat565, kPixelFormatDib}) {
        StartDevice(format);
        DirectDrawManager().SetPictureArchive(arc.get());
        CDirectDrawSurface s;
        // The same surface is used for both loads, so a failed load must leave it ready for
        // another; the two codes tell a missing picture from an unsupported one.
        EXPECT_EQ(s.Load("missing.bmp"), 1);
        EXPECT_EQ(s.Load("bad.bmp"), 3);
        EXPECT_FALSE(s.HasSurface());
        EXPECT_FALSE(DirectDrawManager().IsRegistered(&s));
    }
}

TEST_F(SurfaceTest, RefusedAllocationsRetryInSystemMemoryAsTheDeviceAllows) {
    StartDevice(kPixelFormat8888);
    PictureArchive arc({{"a.bmp", WriteBmp(MakePatternPicture(4, 4, false))}});
    CDirectDrawManager& dd = DirectDrawManager();

    CDirectDrawSurface created;
    // One refusal is used up by the try in video memory, and the retry in system memory succeeds.
    dd.FailAllocations(1, DDERR_OUTOFMEMORY);
    ASSERT_EQ(created.Create(16, 16, kMemoryVideo), 0);
    EXPECT_EQ(created.Memory(), kMemorySystem);

    CDirectDrawSurface refused;
    // Two refusals cover the first try and a retry, so the error has to reach the caller and
    // nothing may stay registered.
    dd.FailAllocations(2, DDERR_GENERIC);
    EXPECT_EQ(refused.Create(16, 16), DDERR_GENERIC);
    EXPECT_FALSE(refused.HasSurface());
    EXPECT_FALSE(dd.IsRegistered(&refused));

    // A loaded picture falls back only when video memory ran out.
    CDirectDrawSurface loaded;
    // Only one refusal is set, so a retry would have succeeded; getting the error back proves that
    // none was made.
    dd.FailAllocations(1, DDERR_GENERIC);
    EXPECT_EQ(loaded.Load("a.bmp", arc.get(), kMemoryVideo), DDERR_GENERIC);
    EXPECT_FALSE(dd.IsRegistered(&loaded));
    dd.FailAllocations(1, DDERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(loaded.Load("a.bmp", arc.get(), kMemoryVideo), 0);
    EXPECT_EQ(loaded.Memory(), kMemorySystem);

    // Sizes a surface cannot have.
    CDirectDrawSurface bad;
    EXPECT_EQ(bad.Create(0, 10), DDERR_INVALIDPARAMS);
    EXPECT_EQ(bad.Create(10, -3), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, ReloadBringsPicturesBackFromTheArchiveAndKeepsTheOrder) {
    const BmpPicture p = MakePatternPicture(20, 9, true);
    PictureArchive arc({{"bg.bmp", WriteBmp(p)}});
    StartDevice(kPixelFormat565);
    CDirectDrawManager& dd = DirectDrawManager();
    dd.SetPictureArchive(arc.get());
    CDirectDrawSurface picture, blank;
    ASSERT_EQ(picture.Load("bg.bmp"), 0);
    ASSERT_EQ(blank.Create(30, 5), 0);
    // Three entries: the primary made by StartDevice, the picture and the blank surface. The list
    // holds pointers, so equality after Reload means the same objects in the same places.
    const std::vector<CDirectDrawSurface*> order = dd.Registered();
    ASSERT_EQ(order.size(), 3u);
    // Pixels and alpha are spoiled first; otherwise a Reload that did nothing would pass the
    // checks on the picture.
    Scribble(picture);
    Scribble(blank);
    picture.AlphaPlane().FillAll(0);

    dd.Reload();
    EXPECT_EQ(dd.Registered(), order);
    ExpectShowsPicture(picture, p);
    EXPECT_EQ(picture.GetAlphaView().Row(0)[1], p.alpha[1]);
    // A surface made with Create has no picture to load again, so it comes back at its size and
    // black.
    EXPECT_EQ(blank.Width(), 30);
    EXPECT_EQ(blank.Height(), 5);
    EXPECT_TRUE(IsBlack(blank));
    EXPECT_EQ(m_primary.IsPrimary(), 1);
    EXPECT_TRUE(m_primary.HasSurface());
}

TEST_F(SurfaceTest, LostSurfacesAreRestoredOrRebuiltFromTheArchive) {
    const BmpPicture p = MakePatternPicture(12, 7, false);
    PictureArchive arc(
        {{"ch.bmp", WriteBmp(p)}, {"bg.bmp", WriteBmp(MakePatternPicture(3, 3, false))}});
    StartDevice(kPixelFormat888);
    CDirectDrawManager& dd = DirectDrawManager();
    dd.SetPictureArchive(arc.get());
    CDirectDrawSurface first, second, blank;
    ASSERT_EQ(first.Load("ch.bmp"), 0);
    ASSERT_EQ(second.Load("bg.bmp"), 0);
    ASSERT_EQ(blank.Create(8, 8), 0);

    // Restorable: system memory keeps what was drawn.
    Scribble(first);
    dd.LoseAllSurfaces();
    EXPECT_TRUE(first.IsLost());
    EXPECT_EQ(first.GetDC(), nullptr);
    // Restoring works here, so the surfaces are not rebuilt and the scribbled pixels must still be
    // there.
    dd.CheckSurfaceLost();
    EXPECT_FALSE(first.IsLost());
    EXPECT_FALSE(m_primary.IsLost());
    EXPECT_NE(first.GetDC(), nullptr);
    EXPECT_FALSE(IsBlack(first));
    EXPECT_EQ(PixelAt(first.GetPixelView(), 0, 0), 0xA5A5A5u);

    // Not restorable: every surface is made again, pictures from the picture archive.
    Scribble(blank);
    dd.LoseAllSurfaces();
    // With this error set a restore fails, which makes CheckSurfaceLost rebuild instead. It is
    // cleared straight afterwards so that later restores work.
    dd.SetRestoreError(DDERR_WRONGMODE);
    dd.CheckSurfaceLost();
    dd.SetRestoreError(0);
    // The primary, two pictures and the blank surface: rebuilding may neither drop an entry nor
    // add a second one.
    EXPECT_EQ(dd.Registered().size(), 4u);
    for (CDirectDrawSurface* s : {&first, &second, &blank, &m_primary}) {
        EXPECT_FALSE(s->IsLost());
        EXPECT_TRUE(dd.IsRegistered(s));
    }
    ExpectShowsPicture(first, p);
    EXPECT_EQ(second.Width(), 3);
    EXPECT_TRUE(IsBlack(blank));
    EXPECT_EQ(m_primary.IsPrimary(), 1);
}

TEST_F(SurfaceTest, APictureTheArchiveNoLongerGivesComesBackBlankAtItsSize) {
    const BmpPicture p = MakePatternPicture(10, 6, false);
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "rebuilt after a loss" : "rebuilt after a display change");
        // Made anew for each pass, since the pass before cut its archive file short.
        PictureArchive arc({{"bg.bmp", WriteBmp(p)}});
        StartDevice(kPixelFormat8888);
        CDirectDrawManager& dd = DirectDrawManager();
        dd.SetPictureArchive(arc.get());
        CDirectDrawSurface s;
        ASSERT_EQ(s.Load("bg.bmp"), 0);
        // The archive file loses the end of the picture while the game runs.
        const std::filesystem::path file = arc.Folder() / "pict.arc";
        std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
        if (lost) {
            dd.LoseAllSurfaces();
            dd.SetRestoreError(DDERR_WRONGMODE);
            dd.CheckSurfaceLost();
            dd.SetRestoreError(0);
        } else {
            dd.Reload();
        }
        // The number in brackets is the code of the failed load. The message alone is not enough:
        // a surface left without memory would break whoever draws on it next.
        EXPECT_EQ(ErrorLog().LastMessage(),
                  "CDirectDrawManager: bg.bmp could not be reloaded (1)");
        // Drawing on it still works: it has its size, and it is not lost.
        ASSERT_TRUE(s.HasSurface());
        EXPECT_FALSE(s.IsLost());
        EXPECT_TRUE(dd.IsRegistered(&s));
        EXPECT_EQ(s.Width(), 10);
        EXPECT_EQ(s.Height(), 6);
        EXPECT_EQ(s.GetPixelView().height, 6);
    }
}

TEST_F(SurfaceTest, VideoMemorySurfacesCannotBeLockedWhileLost) {
    StartDevice(kPixelFormat8888);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(4, 4, kMemoryVideo), 0);
    // Makes sure the surface did not fall back to system memory, as the lock rule tested here is
    // for video memory.
    ASSERT_EQ(s.Memory(), kMemoryVideo);
    ASSERT_NE(s.Lock(), nullptr);
    s.Unlock();
    s.Lose();
    EXPECT_EQ(s.Lock(), nullptr);
    // A failed Restore returns the device's error and logs it by name; the surface can be restored
    // later, once the error is gone.
    DirectDrawManager().SetRestoreError(DDERR_GENERIC);
    EXPECT_EQ(s.Restore(), DDERR_GENERIC);
    EXPECT_EQ(ErrorLog().LastMessage(), "Restore DDERR_GENERIC");
    DirectDrawManager().SetRestoreError(0);
    EXPECT_EQ(s.Restore(), 0);
    EXPECT_NE(s.Lock(), nullptr);
    s.Unlock();
}

TEST_F(SurfaceTest, GdiModeUsesBitmapsAndIgnoresDisplayChanges) {
    StartDevice(kPixelFormatDib);
    CDirectDrawManager& dd = DirectDrawManager();
    EXPECT_EQ(dd.CreatePrimary(m_primary), 1);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(5, 5), 0);
    EXPECT_EQ(s.GetPixelFormat(), kPixelFormatDib);
    // Five pixels of 3 bytes are 15, and bitmap rows are padded to a multiple of 4, which gives
    // 16.
    EXPECT_EQ(s.Pitch(), 16);
    EXPECT_EQ(s.GetDC(), &s.MemoryDC());
    EXPECT_EQ(s.Lock(), s.Pixels());
    EXPECT_EQ(s.Restore(), 1);
    // None of the three calls below may touch a bitmap surface, so the scribbled value must
    // survive them all.
    Scribble(s);
    dd.LoseAllSurfaces();
    dd.Reload();
    dd.CheckSurfaceLost();
    EXPECT_FALSE(s.IsLost());
    EXPECT_EQ(PixelAt(s.GetPixelView(), 4, 4), 0xA5A5A5u);
}

TEST_F(SurfaceTest, AScreenFormatOutsideTheFourMeansGdiMode) {
    CDirectDrawManager& dd = DirectDrawManager();
    dd.SetScreenFormat(8);  // a palette screen
    // Init is asked for the drawing device, not for GDI mode, and still succeeds. StartDevice
    // cannot be used because it insists on getting the format it asked for.
    ASSERT_EQ(dd.Init(nullptr, 0), 0);
    ASSERT_EQ(dd.CreatePrimary(m_primary), 0);
    EXPECT_EQ(m_primary.GetPixelFormat(), 0);
    EXPECT_EQ(dd.GetPixelFormat(), 0);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(4, 4), 0);
    EXPECT_EQ(s.GetPixelFormat(), kPixelFormatDib);
    EXPECT_TRUE(s.Valid());
}

TEST_F(SurfaceTest, DirtyRectangleAndPaint) {
    StartDevice(kPixelFormat555);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(40, 30), 0);
    s.MarkDirty(5, 6, 10, 12);
    // Marks are joined into the smallest rectangle around both: left min(5, 2) = 2, top min(6, 8)
    // = 6, right max(10, 7) = 10, bottom max(12, 20) = 20.
    s.MarkDirty(2, 8, 7, 20);
    EXPECT_EQ(s.GetDirty().left, 2);
    EXPECT_EQ(s.GetDirty().top, 6);
    EXPECT_EQ(s.GetDirty().right, 10);
    EXPECT_EQ(s.GetDirty().bottom, 20);
    s.ClearDirty();
    EXPECT_FALSE(s.IsDirty());
    s.MarkDirty(0, 3, 4, 5);  // a left of 0 is taken as it is
    EXPECT_EQ(s.GetDirty().left, 0);
    // A top of 3 shows that the new mark was not joined with the cleared rectangle.
    EXPECT_EQ(s.GetDirty().top, 3);

    int painted = 0;
    s.SetPaintHandler([&] { ++painted; });
    s.ClearDirty();
    s.WndProc(nullptr, WM_PAINT, 0, 0);
    EXPECT_EQ(painted, 1);
    EXPECT_FALSE(s.IsDirty());
    // With this switch on, a paint message still calls the handler and then leaves the whole 40 x
    // 30 surface marked, where before it left nothing dirty.
    s.SetPresentOnPaint(1);
    EXPECT_EQ(s.WndProc(nullptr, WM_PAINT, 0, 0), 0);
    EXPECT_EQ(painted, 2);
    EXPECT_EQ(s.GetDirty().right, 40);
    EXPECT_EQ(s.GetDirty().bottom, 30);
}

TEST_F(SurfaceTest, BitmapCopiesOfASurfaceNeedTheSameSizeAndAReadableSurface) {
    const BmpPicture p = MakePatternPicture(9, 4, false);
    PictureArchive arc({{"s.bmp", WriteBmp(p)}});
    StartDevice(kPixelFormat565);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Load("s.bmp", arc.get()), 0);
    CDIB wrongSize, copy;
    // One row too many is enough for the copy to be refused.
    ASSERT_EQ(wrongSize.Create(9, 5), 0);
    EXPECT_EQ(wrongSize.CopyFromSurface(s), 1);
    ASSERT_EQ(copy.Create(9, 4), 0);
    // The sizes match now, so only the loss can be the cause of the refusal.
    s.Lose();
    EXPECT_EQ(copy.CopyFromSurface(s), 1);
    ASSERT_EQ(s.Restore(), 0);
    ASSERT_EQ(copy.CopyFromSurface(s), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t* c = p.Pixel(x, y);
            // The copy can hold no more than the 16-bit surface kept, so it is compared with the
            // reduced colours, not with the picture's own.
            ASSERT_EQ(PixelAt(copy.GetPixelView(), x, y),
                      ShownColour(kPixelFormat565, c[2], c[1], c[0]));
        }
}
