// The 8-bit plane.
#include "gfx/alpha_plane.h"

#include <cstring>
#include <new>

#include "gfx/clip.h"
#include "gfx/dib.h"

namespace tessaroy {

namespace {
// Bytes of the allocation: the picture, two spare rows and the alignment slack; 0 when the
// size cannot be held.
int64_t AllocationSize(int32_t width, int32_t height) {
    // Zero also stands for an empty or negative size, so Allocate turns down both cases through
    // one test.
    if (width <= 0 || height <= 0) return 0;
    // The product is taken in 64 bits so a large picture cannot wrap before the limit check. With
    // 64 bytes of slack, 640 by 480 gives 640 * 482 + 64 = 308544.
    const int64_t bytes = int64_t{width} * (int64_t{height} + 2) + int64_t{kPixelBlockAlignment};
    return bytes > INT32_MAX ? 0 : bytes;
}

// Saturating add of four bytes packed in a word: carries found from the half-sum, so no lane
// overflows into the next.
inline uint32_t AddSaturate4(uint32_t d, uint32_t s) {
    // Per lane, (d & s) plus half of (d ^ s) is half the sum, and its top bit is set exactly when
    // the sum passes 255. The 0x7F mask drops the bit shifted in from the lane above. For 0xF0 and
    // 0x20: 0x68 + 0x20 = 0x88, so the lane is marked.
    const uint32_t carries = ((((d ^ s) >> 1) & 0x7F7F7F7Fu) + (d & s)) & 0x80808080u;
    const uint32_t mask = (carries >> 7) * 0xFFu;
    // Subtracting 0xFF from a marked lane takes back the carry it sent upwards (0x110 - 0xFF =
    // 0x11), then the OR sets the lane to 0xFF.
    return (d + s - mask) | mask;
}
}  // namespace

CAlphaPlane::~CAlphaPlane() {
    Release();
}

int32_t CAlphaPlane::Allocate(int32_t width, int32_t height, bool zeroed) {
    // A filled plane is never replaced silently: it keeps its contents until Release is called.
    if (m_data) return kHoldsData;
    const int64_t bytes = AllocationSize(width, height);
    if (bytes == 0) return kOutOfMemory;
    PixelBlock block = AllocatePixelBlock(static_cast<size_t>(bytes), zeroed);
    if (!block) return kOutOfMemory;
    std::vector<uint8_t*> rows;
    try {
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // A line of slack before the rows, which keep the block's 64-byte alignment.
    uint8_t* data = block.get() + kPixelBlockAlignment;
    // Rows lie top to bottom with no padding between them; SetBytes and FillAll depend on this to
    // treat the picture as one run of bytes.
    for (int32_t r = 0; r < height; ++r) rows[static_cast<size_t>(r)] = data + int64_t{r} * width;
    // Members change only after everything that can fail has succeeded, so a failed call leaves
    // the plane empty.
    m_allocation = std::move(block);
    m_rows = std::move(rows);
    m_data = data;
    m_width = width;
    m_height = height;
    return kCreated;
}

int32_t CAlphaPlane::Create(int32_t width, int32_t height) {
    return Allocate(width, height, true);
}

int32_t CAlphaPlane::CreateFromBytes(int32_t width, int32_t height, const uint8_t* source) {
    // Tested here as well as in Allocate, so a filled plane answers kHoldsData even when the
    // source is null.
    if (m_data) return kHoldsData;
    if (!source) return kOutOfMemory;
    const int32_t r = Allocate(width, height, false);
    if (r != kCreated) return r;
    // The source rows are stored bottom-up: with height 3, row 0 is read from source row 2. Every
    // pixel gets written, which is why the block was not zeroed.
    for (int32_t y = 0; y < m_height; ++y)
        std::memcpy(m_rows[static_cast<size_t>(y)],
                    source + static_cast<int64_t>(m_height - 1 - y) * m_width,
                    static_cast<size_t>(m_width));
    return kCreated;
}

int32_t CAlphaPlane::LoadFromPixels(const uint8_t* pixels, int32_t width, int32_t height) {
    if (m_data) return kHoldsData;
    if (!pixels) return kOutOfMemory;
    const int32_t r = Create(width, height);
    if (r != kCreated) return r;
    // Source rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to
    // 16.
    const int64_t pitch = (int64_t{width} * 3 + 3) & ~int64_t{3};
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* src = pixels + y * pitch;
        uint8_t* dst = m_rows[static_cast<size_t>(y)];
        // Only the first byte of each three-byte pixel is kept; the other two are ignored.
        for (int32_t x = 0; x < m_width; ++x) dst[x] = src[3 * x];
    }
    return kCreated;
}

int32_t CAlphaPlane::Load(const std::string& name, CArchive* archive) {
    if (m_data) return 1;
    CDIB picture;
    if (picture.Read(name, archive) != CDIB::kOk) return 1;
    return LoadFromPixels(picture.Pixels(), picture.Width(), picture.Height());
}

int32_t CAlphaPlane::SetBytes(const uint8_t* source, int64_t count) {
    if (!m_data) return 1;
    // The count must match the picture exactly, and unlike CreateFromBytes the rows are taken top
    // first.
    if (count != int64_t{m_width} * m_height || !source) return 2;
    std::memcpy(m_data, source, static_cast<size_t>(count));
    return 0;
}

int32_t CAlphaPlane::FillAll(uint8_t value) {
    if (!m_data) return 1;
    std::memset(m_data, value, static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    return 0;
}

int32_t CAlphaPlane::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value) {
    ClipResult c;
    // A rectangle wholly outside the plane gives the same answer as an empty plane.
    if (!m_data || !ClipSpan(x, y, w, h, m_width, m_height, &c)) return 1;
    for (int32_t r = 0; r < c.h; ++r)
        std::memset(m_rows[static_cast<size_t>(c.y + r)] + c.x, value, static_cast<size_t>(c.w));
    return 0;
}

int32_t CAlphaPlane::BltPlane(int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                              const CAlphaPlane& source, int32_t srcX, int32_t srcY, int32_t mode) {
    if (!m_data) return kBltDestEmpty;
    if (!source.m_data) return kBltSourceEmpty;
    BlitRect b;
    if (!ClipBlit(dstX, dstY, w, h, m_width, m_height, srcX, srcY, source.m_width, source.m_height,
                  &b))
        return kBltNothingVisible;
    // Checked after clipping, so an unknown mode with nothing visible reports kBltNothingVisible.
    if (mode != kModeCopy && mode != kModeAdd) return kBltUnknownMode;
    // Within one plane a copy downwards runs bottom-up, so no row is read after it was written.
    const bool bottomUp = &source == this && b.dstY > b.srcY;
    for (int32_t i = 0; i < b.h; ++i) {
        const int32_t r = bottomUp ? b.h - 1 - i : i;
        uint8_t* d = m_rows[static_cast<size_t>(b.dstY + r)] + b.dstX;
        const uint8_t* s = source.m_rows[static_cast<size_t>(b.srcY + r)] + b.srcX;
        if (mode == kModeCopy) {
            // memmove: the source may be this very plane.
            std::memmove(d, s, static_cast<size_t>(b.w));
            continue;
        }
        int32_t x = 0;
        // Four pixels at a time, then the rest singly: a width of 10 takes two words and two
        // single bytes. The memcpy calls allow unaligned addresses.
        for (; x + 4 <= b.w; x += 4) {
            uint32_t dw, sw;
            std::memcpy(&dw, d + x, 4);
            std::memcpy(&sw, s + x, 4);
            dw = AddSaturate4(dw, sw);
            std::memcpy(d + x, &dw, 4);
        }
        for (; x < b.w; ++x) {
            const int sum = d[x] + s[x];
            d[x] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
    }
    return kBltDone;
}

int32_t CAlphaPlane::Release() {
    // The row pointers go together with the block they point into, so pointers obtained from Row
    // are invalid afterwards. The plane can then be filled again.
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_allocation.reset();
    m_data = nullptr;
    m_width = 0;
    m_height = 0;
    return 0;
}

uint8_t* CAlphaPlane::Row(int32_t r) const {
    if (!m_data || r < 0 || r >= m_height) return nullptr;
    return m_rows[static_cast<size_t>(r)];
}

}  // namespace tessaroy
