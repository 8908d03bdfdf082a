// The bitmap and the picture-file reader. Every field of a picture is checked against the
// buffer in 64-bit arithmetic before a byte of it is read, because pictures come from archives
// and files that may be damaged in any way.
#include "gfx/dib.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "archive/archive.h"
#include "core/app_text.h"
#include "core/error_log.h"
#include "gfx/direct_draw_surface.h"
#include "platform/file_system.h"

namespace tessaroy {

namespace {
// Turns 24-bit bottom-up picture data into a top-down bitmap with an alpha plane and a drawing
// context, or gives a view straight onto the file's rows without copying them. Both ways fetch the
// bytes through ReadPictureBytes, and CheckBmpLayout must accept them before a pixel is touched.
// The bitmap owns its pixel block, and its row table and context point into that block, so they
// are set up and dropped together. m_valid marks a finished bitmap: the loading methods refuse to
// run while it is set, and Free does nothing while it is 0.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Bytes are widened to unsigned before shifting, as a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t S32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}

int32_t DibPitch(int32_t width) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets (15 + 3) & ~3 =
    // 16. Both callers limit the width first.
    return static_cast<int32_t>((int64_t{width} * 3 + 3) & ~int64_t{3});
}

std::string& WorkingFolderStorage() {
    static std::string folder;
    return folder;
}
}  // namespace

// Answers null for a usable picture, otherwise a reason for the log. The fields are filled in only
// after the last check, so a refused picture leaves *layout at its initial values.
const char* CheckBmpLayout(const uint8_t* bytes, size_t size, BmpLayout* layout) {
    *layout = BmpLayout{};
    // Has to come first, because the header fields are then read at fixed offsets.
    if (!bytes || size < bmp::kHeadersSize) return "shorter than its headers";
    if (U32(bytes + bmp::kInfoSizeOffset) < bmp::kInfoHeaderSize) return "unknown info header";
    if (U16(bytes + bmp::kBitCountOffset) != 24) return "not 24 bits per pixel";
    if (U32(bytes + bmp::kCompressionOffset) != 0) return "compressed";
    if (U16(bytes + bmp::kPlanesOffset) != 1) return "more than one plane";
    const int32_t width = S32(bytes + bmp::kWidthOffset);
    const int32_t height = S32(bytes + bmp::kHeightOffset);
    // A negative height would mean top-down rows, which pictures never have.
    if (width <= 0 || height <= 0) return "zero or negative size";
    if (width > bmp::kMaxDimension || height > bmp::kMaxDimension) return "too large";
    const uint64_t stride = static_cast<uint64_t>(DibPitch(width));
    const uint64_t offset = U32(bytes + bmp::kPixelOffsetOffset);
    // Cannot wrap: stride and height are each below 2^31, so their product stays below 2^62 and
    // leaves room for the offset and the alpha bytes.
    const uint64_t pixelEnd = offset + stride * static_cast<uint64_t>(height);
    const bool hasAlpha = U16(bytes + bmp::kAlphaMarkerOffset) != 0;
    if (hasAlpha) {
        // The alpha plane follows the padded pixel rows directly, one byte a pixel without
        // padding. For 5 x 2 that is 2 x 16 = 32 pixel bytes and then 10 alpha bytes, so here the
        // last row needs its padding.
        const uint64_t alphaEnd =
            pixelEnd + static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        if (pixelEnd > size) return "pixel rows past the end";
        if (alphaEnd > size) return "alpha plane past the end";
    } else {
        // Some writers leave out the padding of the last row; nothing follows it here.
        if (pixelEnd - stride + static_cast<uint64_t>(width) * 3 > size)
            return "pixel rows past the end";
    }
    layout->width = width;
    layout->height = height;
    layout->stride = static_cast<int32_t>(stride);
    layout->pixelOffset = offset;
    layout->alphaOffset = pixelEnd;
    layout->hasAlpha = hasAlpha;
    return nullptr;
}

CDIB::CDIB() : CMsgListener("CDIB") {}

CDIB::~CDIB() {
    Free();
}

int32_t CDIB::WndProc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

void CDIB::SetWorkingFolder(std::string engineFolder) {
    WorkingFolderStorage() = std::move(engineFolder);
}
const std::string& CDIB::WorkingFolder() {
    return WorkingFolderStorage();
}

// Sets up pixels, row table and context but leaves m_valid to the caller, which still has the
// alpha plane to create.
int32_t CDIB::Allocate(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > bmp::kMaxDimension || height > bmp::kMaxDimension)
        return kFailed;
    const int32_t pitch = DibPitch(width);
    // Zeroed, so a new bitmap starts black. The two rows beyond the height are not in the row
    // table.
    PixelBlock section =
        AllocatePixelBlock(static_cast<size_t>(pitch) * static_cast<size_t>(height + 2), true);
    if (!section) return kFailed;
    try {
        // The exception is turned into kFailed; the pixel block is still held by the local
        // variable and is freed on return.
        m_rows.assign(static_cast<size_t>(height), nullptr);
    } catch (const std::bad_alloc&) {
        m_rows.clear();
        return kFailed;
    }
    m_section = std::move(section);
    m_pixels = m_section.get();
    m_width = width;
    m_height = height;
    m_pitch = pitch;
    // Counts colour bytes without row padding: 5 x 2 gives 30, although the rows take up 32.
    m_imageSize = int64_t{width} * height * 3;
    BuildRowTable();
    // Must follow the assignments above, since BitmapView reads the pointer, size and pitch from
    // the members.
    m_dc = CDeviceContext(BitmapView());
    return kOk;
}

void CDIB::BuildRowTable() {
    for (int32_t r = 0; r < m_height; ++r)
        m_rows[static_cast<size_t>(r)] = m_pixels + static_cast<int64_t>(r) * m_pitch;
}

int32_t CDIB::Create(int32_t width, int32_t height, int32_t planes, int32_t bitCount) {
    // An existing bitmap is kept and reported as success, without comparing its size to the one
    // asked for.
    if (m_valid) return kOk;
    if (planes != 1 || bitCount != 24) return kFailed;
    if (Allocate(width, height) != kOk) return kFailed;
    if (m_alpha.Create(width, height) != CAlphaPlane::kCreated) {
        Free();
        return kFailed;
    }
    m_hasAlpha = 0;
    m_valid = 1;
    return kOk;
}

int32_t CDIB::CreateFromMemory(const uint8_t* bytes, size_t size) {
    if (m_valid) return kFailed;
    BmpLayout layout;
    if (const char* why = CheckBmpLayout(bytes, size, &layout)) {
        ErrorLog().Printf("CDIB::CreateFromMemory: %s (%zu bytes)", why, size);
        return kInvalidFormat;
    }
    m_hasAlpha = 0;
    if (Allocate(layout.width, layout.height) != kOk) return kFailed;
    // File rows are bottom-up; the last one may lack its padding.
    const size_t rowBytes = static_cast<size_t>(layout.width) * 3;
    for (int32_t r = 0; r < m_height; ++r) {
        // Row 0 is the top, which the file stores last: with height 3, r = 0 reads file row 2 and
        // r = 2 reads file row 0.
        const uint8_t* src =
            bytes + layout.pixelOffset + static_cast<uint64_t>(m_height - 1 - r) * layout.stride;
        // The file's last row is copied without padding because those bytes may not exist. For the
        // other rows m_pitch equals the file's stride, as both come from DibPitch.
        std::memcpy(m_rows[static_cast<size_t>(r)], src,
                    r == 0 ? rowBytes : static_cast<size_t>(m_pitch));
    }
    int32_t planeResult;
    if (layout.hasAlpha) {
        m_hasAlpha = 1;
        planeResult = m_alpha.CreateFromBytes(m_width, m_height, bytes + layout.alphaOffset);
    } else {
        // A picture without alpha still gets a plane, all zero; m_hasAlpha tells the two cases
        // apart.
        planeResult = m_alpha.Create(m_width, m_height);
    }
    // Set before the plane's result is tested, because Free would otherwise return at once and
    // keep the pixels.
    m_valid = 1;
    if (planeResult != CAlphaPlane::kCreated) {
        // Free clears the name, which Read has already stored, so it is saved and put back.
        std::string name = m_name;
        Free();
        m_name = std::move(name);
        return kFailed;
    }
    return kOk;
}

namespace {
// Pictures up to this size are read into one buffer kept for the next picture on the thread:
// a new buffer each time would be fresh pages from the system, each faulted in on its first
// write, for every picture of the game. A larger one gets a buffer of its own.
constexpr size_t kKeptPictureBytes = size_t{8} << 20;

struct KeptPictureBuffer {
    PixelBlock block;
    size_t capacity = 0;
};
// One buffer per thread, so no lock is needed; it lives until the thread ends.
thread_local KeptPictureBuffer t_keptPicture;
}  // namespace

// Up to 8 MiB the bytes are borrowed from the thread's kept buffer. The next Reserve on the same
// thread may overwrite or free them, so finish with one picture before reading another.
uint8_t* PictureFileBytes::Reserve(size_t size) {
    m_own.reset();
    m_data = nullptr;
    m_size = 0;
    if (size <= kKeptPictureBytes) {
        KeptPictureBuffer& kept = t_keptPicture;
        if (kept.capacity < size) {
            // The old block goes first, so the two never take memory together, and capacity drops
            // to 0 so that a failed allocation is not mistaken for a usable buffer.
            kept.block.reset();
            kept.capacity = 0;
            kept.block = AllocatePixelBlock(size, false);
            if (kept.block) kept.capacity = size;
        }
        m_data = kept.block.get();
    } else {
        m_own = AllocatePixelBlock(size, false);
        m_data = m_own.get();
    }
    if (m_data) m_size = size;
    return m_data;
}

namespace {
// The file's bytes; kFailed (logged) when the name is too long or the picture missing or
// unreadable.
int32_t ReadPictureBytes(const std::string& name, CArchive* archive, PictureFileBytes* bytes) {
    if (name.size() > kMaxPictureName) {
        ErrorLog().Printf("CDIB::Read: name longer than %zu characters", kMaxPictureName);
        return CDIB::kFailed;
    }
    if (archive) {
        uint32_t size = 0;
        if (archive->GetSize(name, &size) == 0) return CDIB::kFailed;
        if (size > 0 && !bytes->Reserve(size)) {
            ErrorLog().Printf("CDIB::Read: no memory for %s (%u bytes)", name.c_str(), size);
            return CDIB::kFailed;
        }
        // An empty archive entry fails here, while an empty loose file passes as kOk and is left
        // to the layout check.
        if (size == 0 || archive->Read(name, bytes->Data(), bytes->Size()) == 0) {
            ErrorLog().Printf("CDIB::Read: cannot read %s", name.c_str());
            return CDIB::kFailed;
        }
        return CDIB::kOk;
    }
    // Folder and name are joined as they are, so the folder must bring its own trailing separator.
    const std::string path = NativePath(CDIB::WorkingFolder() + name);
    InputFile f;
    if (!f.Open(path)) return CDIB::kFailed;
    // A regular file is read straight into the buffer; anything else as it comes.
    if (std::optional<uint64_t> size = f.RegularFileSize(); size && *size <= SIZE_MAX) {
        if (*size == 0) return CDIB::kOk;
        if (!bytes->Reserve(static_cast<size_t>(*size)) ||
            !f.ReadExactly(bytes->Data(), bytes->Size()))
            return CDIB::kFailed;
        return CDIB::kOk;
    }
    // Without a size known in advance the buffer cannot be reserved first, so the file is read
    // whole and then copied in.
    f.Close();
    auto file = ReadWholeFile(path);
    if (!file) return CDIB::kFailed;
    if (file->empty()) return CDIB::kOk;
    if (!bytes->Reserve(file->size())) return CDIB::kFailed;
    std::memcpy(bytes->Data(), file->data(), file->size());
    return CDIB::kOk;
}

void LogInvalidPicture(const std::string& name) {
    ErrorLog().Printf("CDIB::Readで無効なフォーマットのファイル %s", name.c_str());
}
}  // namespace

int32_t CDIB::Read(const std::string& name, CArchive* archive) {
    if (m_valid) return kFailed;
    PictureFileBytes bytes;
    if (const int32_t result = ReadPictureBytes(name, archive, &bytes)) return result;
    // Stored before the bytes are checked, so the name remains set even when the creation then
    // fails.
    m_name = name;
    const int32_t result = CreateFromMemory(bytes.Data(), bytes.Size());
    if (result == kInvalidFormat) LogInvalidPicture(name);
    return result;
}

// Leaves the picture in the file's own bytes, for BmpRows to view, and logs a bad layout in the
// same words as CDIB::Read.
int32_t ReadPictureFile(const std::string& name, CArchive* archive, PictureFileBytes* bytes,
                        BmpLayout* layout) {
    if (const int32_t result = ReadPictureBytes(name, archive, bytes)) return result;
    if (const char* why = CheckBmpLayout(bytes->Data(), bytes->Size(), layout)) {
        ErrorLog().Printf("CDIB::CreateFromMemory: %s (%zu bytes)", why, bytes->Size());
        LogInvalidPicture(name);
        return CDIB::kInvalidFormat;
    }
    return CDIB::kOk;
}

PixelView BmpRows(const PictureFileBytes& bytes, const BmpLayout& layout) {
    // The last row of the file is the top one.
    uint8_t* top = bytes.Data() + layout.pixelOffset +
                   static_cast<uint64_t>(layout.height - 1) * layout.stride;
    // The negative pitch makes the view top-down: with height 3 and stride 16, row 0 starts 32
    // bytes into the pixels and row 2 at 0. The view owns nothing and is valid only as long as the
    // bytes are.
    return PixelView{top, layout.width, layout.height, -layout.stride, kPixelFormatDib};
}

void CDIB::Free() {
    if (!m_valid) return;
    m_alpha.Release();
    m_rows.clear();
    m_rows.shrink_to_fit();
    // The context holds a pointer into the pixel block, so it is emptied before the block is
    // freed.
    m_dc = CDeviceContext();
    m_section.reset();
    m_pixels = nullptr;
    m_imageSize = 0;
    m_width = 0;
    m_height = 0;
    m_pitch = 0;
    m_hasAlpha = 0;
    m_valid = 0;
    m_name.clear();
}

uint8_t* CDIB::Row(int32_t r) const {
    if (!m_valid || r < 0 || r >= m_height) return nullptr;
    return m_rows[static_cast<size_t>(r)];
}

PixelView CDIB::BitmapView() const {
    // Tests the pointer and not m_valid, because Allocate calls this before m_valid is set.
    if (!m_pixels) return PixelView{nullptr, 0, 0, 0, kPixelFormatDib};
    return PixelView{m_pixels, m_width, m_height, m_pitch, kPixelFormatDib};
}

PixelView CDIB::GetPixelView() const {
    return BitmapView();
}

int32_t CDIB::CopyFromSurface(CDirectDrawSurface& surface) {
    // Sizes must match exactly; nothing is cropped or scaled here.
    if (!m_valid || surface.Width() != m_width || surface.Height() != m_height) return kFailed;
    CDeviceContext* dc = surface.GetDC();
    if (!dc) return kFailed;
    // Moves colours only, converting from the surface's format; the alpha plane keeps its
    // contents.
    BitBlt(m_dc, 0, 0, m_width, m_height, *dc, 0, 0);
    surface.ReleaseDC(dc);
    return kOk;
}

int32_t CDIB::StretchFrom(int32_t x, int32_t y, int32_t w, int32_t h, CDIB& source, int32_t srcX,
                          int32_t srcY, int32_t srcW, int32_t srcH) {
    if (!m_valid || !source.m_valid) return kFailed;
    // Sizes that are not positive give kFailed, whereas a rectangle wholly outside the bitmap
    // counts as kOk. The alpha plane is not scaled along.
    return StretchBlt(m_dc, x, y, w, h, source.m_dc, srcX, srcY, srcW, srcH) ? kOk : kFailed;
}

}  // namespace tessaroy
