// The picture reader: row layout, the alpha extension, every kind of damaged file, and reading
// from an archive or a loose file.
#include "gfx/dib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/error_log.h"
#include "gfx/picture_archive.h"
#include "support/bmp_writer.h"

using namespace tessaroy;

namespace {

// Checks that CDIB reads BMP bytes into the expected rows and alpha plane, and that it refuses
// damaged input with a status and a logged reason. The tests make a picture, turn it into file
// bytes with WriteBmp, sometimes patch or shorten those bytes, and pass them to CreateFromMemory
// or, through an archive or a folder, to Read. Good results go through the comparison here; bad
// ones are judged by the returned status and the last log message. The log and the working folder
// are shared between bitmaps, so a message must be checked before another call can replace it.
void ExpectSamePicture(const CDIB& dib, const BmpPicture& p) {
    // A failed ASSERT returns from this helper only; the calling test goes on after it.
    ASSERT_TRUE(dib.Valid());
    ASSERT_EQ(dib.Width(), p.width);
    ASSERT_EQ(dib.Height(), p.height);
    for (int32_t y = 0; y < p.height; ++y) {
        // Row 0 is the top of the picture and lies first in memory, with later rows at rising
        // addresses.
        ASSERT_EQ(dib.Row(y), dib.Pixels() + y * dib.Pitch());
        // Only the pixel bytes are compared, three for each pixel; padding is not looked at.
        ASSERT_EQ(std::memcmp(dib.Row(y), p.Pixel(0, y), p.width * 3), 0) << "row " << y;
    }
    // The plane has the picture's full size even when the file holds no alpha; its values are then
    // all zero.
    const CAlphaPlane& a = dib.AlphaPlane();
    ASSERT_EQ(a.Width(), p.width);
    ASSERT_EQ(a.Height(), p.height);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            ASSERT_EQ(a.Row(y)[x], p.alpha.empty() ? 0 : p.alpha[y * p.width + x]) << x << "," << y;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Lowest byte first, the order of BMP header fields: 16384 is stored as 00 40 00 00. A
    // position past the end throws.
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

TEST(DibReader, RowsArePaddedFlippedAndAlphaFollowsThePixels) {
    // These widths need 1, 2, 3, 1 and 2 bytes of padding; width 150 has 450 bytes of pixels in a
    // pitch of 452.
    for (int32_t width : {1, 2, 3, 5, 150}) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (alpha ? " alpha" : ""));
            const BmpPicture p = MakePatternPicture(width, 4, alpha);
            const std::vector<uint8_t> file = WriteBmp(p);
            CDIB dib;
            ASSERT_EQ(dib.CreateFromMemory(file.data(), file.size()), CDIB::kOk);
            EXPECT_EQ(dib.Pitch(), (width * 3 + 3) / 4 * 4);
            EXPECT_EQ(dib.HasAlpha(), alpha ? 1 : 0);
            ExpectSamePicture(dib, p);
            // The two spare rows below the picture are part of the pixel store.
            std::memset(dib.Pixels() + dib.Pitch() * (p.height + 1), 0x5A, dib.Pitch());
        }
    }
    EXPECT_EQ(CDIB().GetPixelView().Empty(), true);
}

TEST(DibReader, LastRowWithoutPaddingIsAcceptedWhenNothingFollows) {
    const BmpPicture p = MakePatternPicture(5, 3, false);
    std::vector<uint8_t> file = WriteBmp(p);
    file.resize(file.size() - 1);  // 5 pixels: 15 bytes of data, 1 byte of padding
    CDIB dib;
    // A BMP with positive height stores its bottom row first, so the shortened row is the top one
    // of the picture.
    ASSERT_EQ(dib.CreateFromMemory(file.data(), file.size()), CDIB::kOk);
    ExpectSamePicture(dib, p);
}

TEST(DibReader, DamagedPicturesAreRefusedWithTheirReason) {
    // Most cases start from the picture with alpha; the plain one serves where alpha bytes after
    // the pixels would hide the damage.
    const std::vector<uint8_t> good = WriteBmp(MakePatternPicture(5, 3, true));
    const std::vector<uint8_t> plain = WriteBmp(MakePatternPicture(5, 3, false));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The bytes are taken by value, so an edit never reaches the shared good file.
    auto patched = [](std::vector<uint8_t> b, auto&& edit) {
        edit(b);
        return b;
    };
    // Positions patched below: 10 pixel offset, 14 info header size, 18 width, 22 height, 26
    // planes, 28 bits per pixel, 30 compression. Position 6 is a reserved field of the BMP header,
    // used here as the alpha marker.
    const std::vector<Case> cases = {
        {"empty", {}, "shorter than its headers"},
        {"one byte short of the headers", std::vector<uint8_t>(good.begin(), good.begin() + 53),
         "shorter than its headers"},
        {"core header", patched(good, [](auto& b) { Put32(b, 14, 12); }), "unknown info header"},
        {"8-bit", patched(good, [](auto& b) { Put16(b, 28, 8); }), "not 24 bits per pixel"},
        {"32-bit", patched(good, [](auto& b) { Put16(b, 28, 32); }), "not 24 bits per pixel"},
        {"compressed", patched(good, [](auto& b) { Put32(b, 30, 1); }), "compressed"},
        {"two planes", patched(good, [](auto& b) { Put16(b, 26, 2); }), "more than one plane"},
        {"zero width", patched(good, [](auto& b) { Put32(b, 18, 0); }), "zero or negative size"},
        {"negative width", patched(good, [](auto& b) { Put32(b, 18, 0xFFFFFFFB); }),
         "zero or negative size"},
        {"zero height", patched(good, [](auto& b) { Put32(b, 22, 0); }), "zero or negative size"},
        {"top-down rows", patched(good, [](auto& b) { Put32(b, 22, 0xFFFFFFFD); }),
         "zero or negative size"},
        {"huge size",
         patched(good,
                 [](auto& b) {
                     Put32(b, 18, 0x7FFFFFFF);
                     Put32(b, 22, 0x7FFFFFFF);
                 }),
         "too large"},
        {"size whose 32-bit product wraps",
         patched(good,
                 [](auto& b) {
                     // A row takes 49152 bytes and the whole picture 805306368. The size itself
                     // passes the limit that stops the case before, so the refusal has to come
                     // from comparing the rows with the file's length.
                     Put32(b, 18, 16384);
                     Put32(b, 22, 16384);
                 }),
         "pixel rows past the end"},
        {"pixel offset past the end", patched(good, [](auto& b) { Put32(b, 10, 0xFFFFFFF0); }),
         "pixel rows past the end"},
        {"pixel rows cut short", std::vector<uint8_t>(plain.begin(), plain.end() - 17),
         "pixel rows past the end"},
        {"alpha cut short", std::vector<uint8_t>(good.begin(), good.end() - 1),
         "alpha plane past the end"},
        {"alpha marker without alpha bytes", patched(plain, [](auto& b) { Put16(b, 6, 1); }),
         "alpha plane past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIB dib;
        // The status is the same for all the cases, so only the logged reason tells which check
        // refused the file.
        EXPECT_EQ(dib.CreateFromMemory(c.bytes.data(), c.bytes.size()), CDIB::kInvalidFormat);
        EXPECT_FALSE(dib.Valid());
        EXPECT_NE(ErrorLog().LastMessage().find(c.reason), std::string::npos)
            << ErrorLog().LastMessage();
    }
}

TEST(DibLifecycle, CreatingOverAValidBitmapIsRefusedAndFreeClearsTheName) {
    const std::vector<uint8_t> file = WriteBmp(MakePatternPicture(3, 2, false));
    CDIB dib;
    EXPECT_EQ(dib.Name(), "none");
    ASSERT_EQ(dib.CreateFromMemory(file.data(), file.size()), CDIB::kOk);
    // The two ways of creating differ over a valid bitmap: this one reports failure, while Create
    // below reports success and keeps the old picture.
    EXPECT_EQ(dib.CreateFromMemory(file.data(), file.size()), CDIB::kFailed);
    EXPECT_EQ(dib.Create(10, 10), CDIB::kOk);  // silently nothing
    EXPECT_EQ(dib.Width(), 3);
    dib.Free();
    // A freed bitmap has an empty name, not the "none" of a new one.
    EXPECT_EQ(dib.Name(), "");
    EXPECT_FALSE(dib.Valid());

    // After Free the same object can be created again.
    ASSERT_EQ(dib.Create(7, 4), CDIB::kOk);
    // 7 pixels take 21 bytes, rounded up to 24.
    EXPECT_EQ(dib.Pitch(), 24);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t i = 0; i < 21; ++i) ASSERT_EQ(dib.Row(y)[i], 0);

    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {100000, 10}}) {
        CDIB bad;
        EXPECT_EQ(bad.Create(w, h), CDIB::kFailed) << w << "x" << h;
        EXPECT_FALSE(bad.Valid());
    }
    CDIB eightBit;
    EXPECT_EQ(eightBit.Create(4, 4, 1, 8), CDIB::kFailed);
}

TEST(DibRead, FromTheArchiveAndFromLooseFiles) {
    const BmpPicture p = MakePatternPicture(6, 5, true);
    std::vector<uint8_t> bad = WriteBmp(p);
    // The entry can be found and read, but its header now says 8 bits per pixel, so the refusal
    // comes from the format check.
    Put16(bad, 28, 8);
    PictureArchive arc({{"bg01.bmp", WriteBmp(p)}, {"bad.bmp", bad}, {"empty.bmp", {}}});

    CDIB dib;
    ASSERT_EQ(dib.Read("bg01.bmp", arc.get()), CDIB::kOk);
    EXPECT_EQ(dib.Name(), "bg01.bmp");
    ExpectSamePicture(dib, p);

    CDIB missing;
    // An absent entry gives kFailed; kInvalidFormat is kept for bytes that were read but not
    // accepted.
    EXPECT_EQ(missing.Read("nothing.bmp", arc.get()), CDIB::kFailed);
    EXPECT_FALSE(missing.Valid());

    CDIB invalid;
    EXPECT_EQ(invalid.Read("bad.bmp", arc.get()), CDIB::kInvalidFormat);
    EXPECT_EQ(ErrorLog().LastMessage(), "CDIB::Readで無効なフォーマットのファイル bad.bmp");

    CDIB empty;
    // Either failure status will do here; what matters is that no picture results.
    EXPECT_NE(empty.Read("empty.bmp", arc.get()), CDIB::kOk);
    EXPECT_FALSE(empty.Valid());

    CDIB tooLong;
    EXPECT_EQ(tooLong.Read(std::string(300, 'a'), arc.get()), CDIB::kFailed);
    EXPECT_EQ(ErrorLog().LastMessage(), "CDIB::Read: name longer than 255 characters");

    // Without an archive the name is a file of the working folder, found ignoring case.
    const std::vector<uint8_t> file = WriteBmp(p);
    ASSERT_TRUE(WriteFileAtomic((arc.Folder() / "Loose.BMP").string(), file.data(), file.size()));
    CDIB::SetWorkingFolder(arc.Folder().string() + "/");
    CDIB loose;
    EXPECT_EQ(loose.Read("loose.bmp", nullptr), CDIB::kOk);
    ExpectSamePicture(loose, p);
    CDIB noFile;
    EXPECT_EQ(noFile.Read("absent.bmp", nullptr), CDIB::kFailed);
    // The folder belongs to the class, not to one bitmap, so it is set back for the tests that
    // follow.
    CDIB::SetWorkingFolder("");
}

TEST(DibRead, AnEntryTheArchiveCannotReadGivesNoPicture) {
    // Two pictures of one size: the second is read into the buffer the first one left behind.
    const BmpPicture first = MakePatternPicture(6, 5, false);
    PictureArchive arc({{"first.bmp", WriteBmp(first)},
                        {"second.bmp", WriteBmp(MakePatternPicture(6, 5, true))}});
    CDIB shown;
    ASSERT_EQ(shown.Read("first.bmp", arc.get()), CDIB::kOk);
    // The file loses the end of the second entry after the index was read.
    const std::filesystem::path file = arc.Folder() / "pict.arc";
    // The index read earlier still lists the entry at its full length, so the lookup succeeds and
    // the read comes up three bytes short.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);

    CDIB cut;
    // The failure must be noticed at the read. Otherwise the parser would be given a buffer whose
    // end still holds whatever was there before.
    EXPECT_EQ(cut.Read("second.bmp", arc.get()), CDIB::kFailed);
    EXPECT_FALSE(cut.Valid());
    EXPECT_EQ(ErrorLog().LastMessage(), "CDIB::Read: cannot read second.bmp");
    CDIB again;
    // The failed read leaves the archive usable: the undamaged entry still gives its own picture.
    ASSERT_EQ(again.Read("first.bmp", arc.get()), CDIB::kOk);
    ExpectSamePicture(again, first);
}
