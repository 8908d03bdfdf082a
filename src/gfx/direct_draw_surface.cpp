// Surfaces: memory in the screen's pixel format, or the 24-bit bitmap part in GDI mode.
#include "gfx/direct_draw_surface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/error_log.h"
#include "gfx/direct_draw_manager.h"

namespace tessaroy {

// Holds a picture either in its own pixel block or, when m_format is kPixelFormatDib, in the
// inherited bitmap, and nearly every method branches on that first. Create and Load pass through
// the drawing manager's format to CreateCore and LoadCore, which share AllocateMemory and undo it
// with ReleaseMemory if the alpha plane fails. Drawing code then takes pixels through Lock, GetDC
// or GetPixelView and widens the dirty rectangle, which the front end presents and clears. Lose
// and Restore toggle m_lost without giving up the block, so a restored surface keeps its size and
// pitch.
CDirectDrawSurface::CDirectDrawSurface() {
    SetListenerName("CDirectDrawSurface");
}

// Unregistering here keeps the manager's list of raw pointers from outliving the surface, even
// when Release was not called.
CDirectDrawSurface::~CDirectDrawSurface() {
    ReleaseMemory();
    DirectDrawManager().Unregister(this);
}

int32_t CDirectDrawSurface::WndProc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) {
    if (msg == WM_PAINT) {
        // Marked before the handler runs, because the handler presents the dirty rectangle and
        // clears it. GDI mode needs no mark, as its presentation copies the whole frame anyway.
        if (m_format != kPixelFormatDib && m_presentOnPaint) SetDirty({0, 0, Width(), Height()});
        if (m_paintHandler) m_paintHandler();
    }
    return 0;
}

// Commits the surface's fields only after a block has been obtained; on failure it returns a
// device error with no block held.
int32_t CDirectDrawSurface::AllocateMemory(int32_t width, int32_t height, int32_t memory,
                                           int32_t format, bool fallbackOnAnyError, bool zeroRows) {
    if (width <= 0 || height <= 0 || width > bmp::kMaxDimension || height > bmp::kMaxDimension ||
        !IsKnownPixelFormat(format) || format == kPixelFormatDib)
        return DDERR_INVALIDPARAMS;
    CDirectDrawManager& manager = DirectDrawManager();
    // Rows are rounded up to 4 bytes before the test padding is added: 15 pixel bytes give 18 & ~3
    // = 16, and a padding of 8 makes the pitch 24.
    const int64_t pitch =
        ((int64_t{width} * BytesPerPixel(format) + 3) & ~int64_t{3}) + manager.PitchPadding();
    // Two spare rows below the picture, as the drawing code may read one row past its end.
    const size_t bytes = static_cast<size_t>(pitch * (int64_t{height} + 2));
    auto attempt = [&]() -> int32_t {
        // Each attempt takes one injected fault, so with fallback allowed it needs two of them to
        // make the allocation fail.
        if (int32_t fault = manager.TakeAllocationFault()) return fault;
        m_memoryBlock = AllocatePixelBlock(bytes, zeroRows);
        if (!m_memoryBlock) return DDERR_OUTOFMEMORY;
        m_memoryBytes = bytes;
        return DD_OK;
    };
    int32_t error = attempt();
    // A blank surface retries after any error, a loaded picture only after DDERR_OUTOFVIDEOMEMORY.
    // The retry also changes the recorded memory kind, so Lock no longer counts locks on it.
    if (error != DD_OK && (fallbackOnAnyError || error == DDERR_OUTOFVIDEOMEMORY)) {
        memory = kMemorySystem;
        error = attempt();
    }
    if (error != DD_OK) {
        m_memoryBlock.reset();
        m_memoryBytes = 0;
        return error;
    }
    uint8_t* block = m_memoryBlock.get();
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel(format);
    // The block may hold arbitrary bytes here. Only the row ends and the two spare rows are
    // cleared; the caller must overwrite every picture pixel.
    if (!zeroRows) {
        for (int32_t r = 0; r < height; ++r)
            std::memset(block + r * pitch + rowBytes, 0, static_cast<size_t>(pitch) - rowBytes);
        std::memset(block + height * pitch, 0, static_cast<size_t>(pitch) * 2);
    }
    m_hasMemory = true;
    m_memory = memory;
    m_pixelPointer = block;
    m_desc = SurfaceDesc{width, height, static_cast<int32_t>(pitch), format, m_pixelPointer};
    m_format = format;
    m_lost = false;
    m_locks = 0;
    // GetPixelView reads m_hasMemory, m_pixelPointer, m_desc and m_format, so the context has to
    // be built after they are set.
    m_surfaceDc = CDeviceContext(GetPixelView());
    return DD_OK;
}

void CDirectDrawSurface::ReleaseMemory() {
    // In GDI mode without device memory the alpha plane belongs to the bitmap part and is left
    // alone. m_hasMemory covers a surface whose format was switched to GDI after its memory was
    // made.
    if (m_format != kPixelFormatDib || m_hasMemory) {
        AlphaPlane().Release();
        SetHasAlpha(0);
    }
    m_memoryBlock.reset();
    m_memoryBytes = 0;
    m_hasMemory = false;
    m_pixelPointer = nullptr;
    m_desc = SurfaceDesc{};
    m_surfaceDc = CDeviceContext();
    m_lost = false;
    m_locks = 0;
}

int32_t CDirectDrawSurface::CreateCore(int32_t width, int32_t height, int32_t memory,
                                       int32_t format) {
    if (format == kPixelFormatDib) {
        m_memory = memory;
        m_format = kPixelFormatDib;
        // A second creation is refused as it is with device memory, rather than reporting a
        // size that was not made.
        if (Valid()) return 1;
        // Injected faults reach bitmaps too, so that a start-up left without any back buffer can
        // be tried.
        if (const int32_t fault = DirectDrawManager().TakeAllocationFault()) return fault;
        return CDIB::Create(width, height, 1, 24);
    }
    if (m_hasMemory) return 1;
    if (const int32_t error = AllocateMemory(width, height, memory, format, true)) return error;
    // A surface never stays half made: without its alpha plane the pixels go too, and m_hasMemory
    // is false again for another try.
    if (AlphaPlane().Create(width, height) != CAlphaPlane::kCreated) {
        ReleaseMemory();
        return DDERR_OUTOFMEMORY;
    }
    SetHasAlpha(0);
    ClearDirty();
    return 0;
}

int32_t CDirectDrawSurface::LoadCore(const std::string& name, CArchive* archive, int32_t memory,
                                     int32_t format) {
    if (format == kPixelFormatDib) {
        m_memory = memory;
        m_format = kPixelFormatDib;
        if (Valid()) return 1;
        const int32_t result = Read(name, archive);
        if (result == 0) m_sourceName = name;
        return result;
    }
    if (m_hasMemory) return 1;
    // Straight from the file's rows into the surface's format, with no bitmap between.
    PictureFileBytes file;
    BmpLayout layout;
    // Results 1 and 3 from the reader pass through unchanged; device errors are negative, so
    // callers can tell the two apart.
    if (const int32_t result = ReadPictureFile(name, archive, &file, &layout)) return result;
    const int32_t width = layout.width, height = layout.height;
    if (const int32_t error = AllocateMemory(width, height, memory, format, false, false))
        return error;
    // Surface and file have the same size, so this fills every picture pixel that AllocateMemory
    // left uncleared.
    CopyPixels(GetPixelView(), 0, 0, width, height, BmpRows(file, layout), 0, 0);
    int32_t planeResult;
    if (layout.hasAlpha) {
        SetHasAlpha(1);
        planeResult = AlphaPlane().CreateFromBytes(width, height, file.Data() + layout.alphaOffset);
    } else {
        // A picture without alpha still gets a plane of its own size; only the flag tells the two
        // cases apart.
        SetHasAlpha(0);
        planeResult = AlphaPlane().Create(width, height);
    }
    if (planeResult != 0) {
        ReleaseMemory();
        return DDERR_OUTOFMEMORY;
    }
    m_sourceName = name;
    ClearDirty();
    return 0;
}

// The primary counts as having memory but owns no pixels, so HasSurface is true while Lock returns
// null and GetPixelView is empty.
int32_t CDirectDrawSurface::MakePrimary(int32_t format) {
    m_hasMemory = true;
    m_memoryBlock.reset();
    m_memoryBytes = 0;
    m_pixelPointer = nullptr;
    m_desc = SurfaceDesc{0, 0, 0, format, nullptr};
    m_format = format;
    m_primary = 1;
    m_memory = kMemoryVideo;
    m_lost = false;
    return 0;
}

int32_t CDirectDrawSurface::Create(int32_t width, int32_t height, int32_t memory) {
    return DirectDrawManager().CreateSurface(*this, width, height, memory);
}

int32_t CDirectDrawSurface::Load(const std::string& name, CArchive* archive, int32_t memory) {
    CDirectDrawManager& manager = DirectDrawManager();
    if (!archive) archive = manager.PictureArchive();
    const int32_t result = LoadCore(name, archive, memory, manager.GetPixelFormat());
    if (result == 0) {
        manager.Register(this);
        // LoadCore clears the rectangle only on its device-memory path; this covers the bitmap
        // path as well.
        ClearDirty();
    }
    return result;
}

void CDirectDrawSurface::Release() {
    if (m_format == kPixelFormatDib) Free();
    ReleaseMemory();
    m_sourceName.clear();
    m_primary = 0;
    DirectDrawManager().Unregister(this);
}

uint8_t* CDirectDrawSurface::Lock() {
    if (m_format == kPixelFormatDib) return Pixels();
    if (!m_hasMemory || !m_pixelPointer) return nullptr;
    if (m_memory == kMemoryVideo) {
        // Refused before counting, so a failed Lock adds nothing to m_locks.
        if (m_lost) return nullptr;
        ++m_locks;
    }
    return m_pixelPointer;
}

void CDirectDrawSurface::Unlock() {
    // The test against zero keeps the count from going negative when the paired Lock returned
    // null.
    if (m_memory == kMemoryVideo && m_locks > 0) --m_locks;
}

CDeviceContext* CDirectDrawSurface::GetDC() {
    if (m_format == kPixelFormatDib) return Valid() ? &MemoryDC() : nullptr;
    if (!m_hasMemory || m_lost || !m_surfaceDc.Valid()) return nullptr;
    return &m_surfaceDc;
}

// Nothing to free: GetDC hands out a context that is a member of the surface.
void CDirectDrawSurface::ReleaseDC(CDeviceContext*) {}

int32_t CDirectDrawSurface::Restore() {
    if (m_format == kPixelFormatDib || !m_hasMemory) return 1;
    if (!m_lost) return DD_OK;
    // On an injected error m_lost stays set, so Restore can be tried again. Codes outside the list
    // are returned without a log line.
    if (const int32_t error = DirectDrawManager().RestoreError()) {
        switch (error) {
            case DDERR_NOEXCLUSIVEMODE:
            case DDERR_WRONGMODE:
            case DDERR_IMPLICITLYCREATED:
            case DDERR_INVALIDOBJECT:
            case DDERR_INVALIDPARAMS:
            case DDERR_OUTOFMEMORY:
            case DDERR_UNSUPPORTED:
            case DDERR_GENERIC:
                ErrorLog().Printf("Restore %s", DirectDrawErrorName(error));
                break;
            default:
                break;
        }
        return error;
    }
    // The primary is video memory without a block, hence the extra test before clearing.
    m_lost = false;
    // Video memory does not survive a loss; system memory does.
    if (m_memory == kMemoryVideo && m_memoryBlock)
        std::memset(m_memoryBlock.get(), 0, m_memoryBytes);
    return DD_OK;
}

PixelView CDirectDrawSurface::GetPixelView() const {
    if (m_format == kPixelFormatDib) return BitmapView();
    if (!m_hasMemory || !m_pixelPointer) return PixelView{nullptr, 0, 0, 0, m_format};
    return PixelView{m_pixelPointer, m_desc.width, m_desc.height, m_desc.pitch, m_format};
}

bool CDirectDrawSurface::HasSurface() const {
    return m_format == kPixelFormatDib ? Valid() : m_hasMemory;
}

int32_t CDirectDrawSurface::Width() const {
    // The qualified call matters: a plain Width() would dispatch back to this override and recurse
    // without end.
    return m_format == kPixelFormatDib ? CDIB::Width() : m_desc.width;
}
int32_t CDirectDrawSurface::Height() const {
    return m_format == kPixelFormatDib ? CDIB::Height() : m_desc.height;
}
int32_t CDirectDrawSurface::Pitch() const {
    return m_format == kPixelFormatDib ? CDIB::Pitch() : m_desc.pitch;
}

void CDirectDrawSurface::MarkDirty(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // An empty rectangle is replaced, not widened, since its zero left and top would stretch the
    // union to the origin. Otherwise {10,10,20,20} joined with {5,12,15,30} becomes {5,10,20,30}.
    // Nothing is clipped here; the front end clips when presenting.
    if (!IsDirty()) {
        m_dirty = FrameRect{left, top, right, bottom};
        return;
    }
    if (left < m_dirty.left) m_dirty.left = left;
    if (top < m_dirty.top) m_dirty.top = top;
    if (right > m_dirty.right) m_dirty.right = right;
    if (bottom > m_dirty.bottom) m_dirty.bottom = bottom;
}

void CDirectDrawSurface::Lose() {
    // Only the flag changes; the pixels stay as they are until Restore decides by memory kind
    // whether to clear them.
    if (m_format != kPixelFormatDib && m_hasMemory) m_lost = true;
}

}  // namespace tessaroy
