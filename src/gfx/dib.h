// The program's bitmap: a 24-bit top-down pixel store with two spare rows below the picture, a
// row table, an 8-bit alpha plane, a memory device context and the name it was read from. It
// decodes every picture file (24-bit BMP with the program's alpha extension), holds the pixels
// of every surface in GDI mode, and serves as save bitmap, thumbnail and snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/alpha_plane.h"
#include "gfx/device_context.h"
#include "gfx/pixel_block.h"
#include "platform/pixel_view.h"
#include "task/msg_listener.h"

namespace tessaroy {

class CArchive;
class CDirectDrawSurface;

// The picture file layout that CreateFromMemory accepts (little-endian).
namespace bmp {
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
constexpr size_t kAlphaMarkerOffset = 6;  // non-zero: an alpha plane follows the pixels
constexpr size_t kPixelOffsetOffset = 10;
constexpr size_t kInfoSizeOffset = 14;
constexpr size_t kWidthOffset = 18;
constexpr size_t kHeightOffset = 22;  // positive: rows stored bottom-up
constexpr size_t kPlanesOffset = 26;
constexpr size_t kBitCountOffset = 28;
constexpr size_t kCompressionOffset = 30;
// Larger pictures are refused: far beyond any screen, and it keeps every row offset and plane
// size comfortably inside 32 bits.
constexpr int32_t kMaxDimension = 16384;
}  // namespace bmp

// Picture names are held in fields of this many characters at most.
constexpr size_t kMaxPictureName = 255;

class CDIB : public CMsgListener {
public:
    enum Result : int32_t { kOk = 0, kFailed = 1, kInvalidFormat = 3 };

    CDIB();
    ~CDIB() override;
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // A plain bitmap is never shown by itself (the front end presents the frames), so it takes
    // no messages.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // 0 done; 1 already valid, the size is invalid or the pixels cannot be allocated; 3 not a
    // well-formed 24-bit picture (logged with the reason).
    virtual int32_t CreateFromMemory(const uint8_t* bytes, size_t size);
    virtual void Free();

    // A blank bitmap, every byte 0. 0 done or already valid (nothing changes); 1 when the
    // bitmap cannot be made (bad size, other bit count, no memory): it stays invalid.
    int32_t Create(int32_t width, int32_t height, int32_t planes = 1, int32_t bitCount = 24);
    // From the archive, or from a loose file in the working folder when archive is null.
    // 0 done; 1 not found, unreadable or already valid; 3 invalid format (logged).
    int32_t Read(const std::string& name, CArchive* archive);
    // 0 done; 1 sizes differ or the surface cannot be read.
    int32_t CopyFromSurface(CDirectDrawSurface& surface);
    // Nearest-pixel scaling from source's rectangle onto this bitmap's rectangle.
    int32_t StretchFrom(int32_t x, int32_t y, int32_t w, int32_t h, CDIB& source, int32_t srcX,
                        int32_t srcY, int32_t srcW, int32_t srcH);

    // The folder loose picture files are read from (an engine path ending with a separator).
    // Unset, it is the program's working folder (empty: the current folder).
    static void SetWorkingFolder(std::string engineFolder);
    static const std::string& WorkingFolder();

    uint8_t* Pixels() const { return m_pixels; }
    uint8_t* Row(int32_t r) const;
    CDeviceContext& MemoryDC() { return m_dc; }
    CAlphaPlane& AlphaPlane() { return m_alpha; }
    const CAlphaPlane& AlphaPlane() const { return m_alpha; }
    int32_t HasAlpha() const { return m_hasAlpha; }
    void SetHasAlpha(int32_t hasAlpha) { m_hasAlpha = hasAlpha; }
    const std::string& Name() const { return m_name; }
    bool Valid() const { return m_valid != 0; }
    // A surface answers these from its own memory outside GDI mode.
    virtual int32_t Width() const { return m_width; }
    virtual int32_t Height() const { return m_height; }
    virtual int32_t Pitch() const { return m_pitch; }
    // The picture rows (without the spare rows) as a view in format 0; empty when invalid.
    virtual PixelView GetPixelView() const;
    PlaneView GetAlphaView() const { return m_alpha.View(); }

protected:
    void SetName(std::string name) { m_name = std::move(name); }
    // The bitmap part's own view, whatever a derived class answers.
    PixelView BitmapView() const;

private:
    int32_t Allocate(int32_t width, int32_t height);
    void BuildRowTable();

    uint8_t* m_pixels = nullptr;
    std::vector<uint8_t*> m_rows;
    int32_t m_hasAlpha = 0;
    CAlphaPlane m_alpha;
    CDeviceContext m_dc;
    int32_t m_pitch = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::string m_name = "none";
    PixelBlock m_section;  // height + 2 rows of pitch bytes, zeroed
    int64_t m_imageSize = 0;
    int32_t m_valid = 0;
};

// Why a buffer is not a picture CreateFromMemory accepts; null when it is well formed. Fills
// the picture's size and the offsets of its pixel rows and alpha bytes.
struct BmpLayout {
    int32_t width = 0, height = 0, stride = 0;
    uint64_t pixelOffset = 0, alphaOffset = 0;
    bool hasAlpha = false;
};
const char* CheckBmpLayout(const uint8_t* bytes, size_t size, BmpLayout* layout);

// The bytes of a picture file being read. Up to a few megabytes they lie in a buffer the thread
// keeps for its next picture, so one picture is read at a time on a thread: the bytes are good
// until the next Reserve there.
class PictureFileBytes {
public:
    // Room for size bytes (their values undefined); null when it cannot be had.
    uint8_t* Reserve(size_t size);
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    PixelBlock m_own;  // a picture too large for the kept buffer
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// A picture file's bytes and layout, read as CDIB::Read reads them (the same results and log
// lines), for a reader that converts the rows itself.
int32_t ReadPictureFile(const std::string& name, CArchive* archive, PictureFileBytes* bytes,
                        BmpLayout* layout);
// The pixel rows of a checked picture file, top row first (format 0); valid while bytes are.
PixelView BmpRows(const PictureFileBytes& bytes, const BmpLayout& layout);

}  // namespace tessaroy
