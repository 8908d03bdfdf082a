// The one-byte-per-pixel image: the alpha channel of bitmaps and surfaces, the weight maps and
// guide images of transitions, the weather mask and the script's working planes. Rows run top
// to bottom without padding; two spare rows follow the picture in the allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/pixel_block.h"
#include "platform/pixel_view.h"

namespace tessaroy {

class CArchive;

class CAlphaPlane {
public:
    // Results of the creating operations.
    enum CreateResult : int32_t { kCreated = 0, kHoldsData = 1, kOutOfMemory = 2 };
    // Results of BltPlane.
    enum BltResult : int32_t {
        kBltDone = 0,
        kBltUnknownMode = 1,
        kBltDestEmpty = 2,
        kBltSourceEmpty = 3,
        kBltNothingVisible = 4,
    };
    enum BltMode : int32_t { kModeCopy = 0, kModeAdd = 1 };

    CAlphaPlane() = default;
    virtual ~CAlphaPlane();
    CAlphaPlane(const CAlphaPlane&) = delete;
    CAlphaPlane& operator=(const CAlphaPlane&) = delete;

    // Every byte 0. A size that cannot be held (zero, negative, or more than 2 GiB with the
    // spare rows) answers kOutOfMemory like a failed allocation.
    int32_t Create(int32_t width, int32_t height);
    // source: height rows of exactly width bytes, bottom row first (a picture file's alpha).
    int32_t CreateFromBytes(int32_t width, int32_t height, const uint8_t* source);
    // Each byte is the first (blue) byte of a pixel of a top-down 24-bit bitmap whose rows are
    // 3 x width rounded up to 4 bytes apart.
    int32_t LoadFromPixels(const uint8_t* pixels, int32_t width, int32_t height);
    // A grey picture from the archive (or a loose file when archive is null): its blue channel.
    // 0 done; 1 unreadable picture or the plane holds data; 2 out of memory.
    int32_t Load(const std::string& name, CArchive* archive);

    // 0 done; 1 the plane is empty; 2 count differs from width x height.
    int32_t SetBytes(const uint8_t* source, int64_t count);
    // 0 done; 1 the plane is empty.
    int32_t FillAll(uint8_t value);
    // 0 done; 1 nothing of the rectangle lies inside the plane.
    int32_t FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value);
    // Copy (mode 0) or saturating add (mode 1) of a clipped rectangle of source.
    int32_t BltPlane(int32_t dstX, int32_t dstY, int32_t w, int32_t h, const CAlphaPlane& source,
                     int32_t srcX, int32_t srcY, int32_t mode);
    int32_t Release();

    bool HoldsData() const { return m_data != nullptr; }
    uint8_t* Data() const { return m_data; }
    // Row r, or null when the plane is empty or r is outside it.
    uint8_t* Row(int32_t r) const;
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    PlaneView View() const { return PlaneView{m_data, m_width, m_height, m_width}; }

private:
    // Zeroed, or left for the caller to fill.
    int32_t Allocate(int32_t width, int32_t height, bool zeroed);

    uint8_t* m_data = nullptr;
    std::vector<uint8_t*> m_rows;
    PixelBlock m_allocation;
    int32_t m_height = 0;
    int32_t m_width = 0;
};

}  // namespace tessaroy
