// A surface: a picture in memory in the screen's pixel format (555, 565, 888, 8888) or, in GDI
// mode (format 0), the 24-bit bitmap it derives from. It carries an alpha plane and the dirty
// rectangle the front end presents, is allocated with two spare rows below the picture, and is
// listed in the manager's registry so that it can be rebuilt after a display change or a loss.
//
// Views handed out (GetPixelView, GetAlphaView) stay valid until the surface is released,
// reloaded or recreated; take them again for every drawing operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device_context.h"
#include "gfx/dib.h"
#include "gfx/pixel_block.h"
#include "platform/frame_sink.h"
#include "platform/pixel_view.h"

namespace tessaroy {

class CArchive;

// Where a surface lives: system memory (the default, needs no lock) or video memory (the
// primary only).
constexpr int32_t kMemorySystem = 2048;
constexpr int32_t kMemoryVideo = 16384;

// The surface's own memory outside GDI mode: what the device created.
struct SurfaceDesc {
    int32_t width = 0;   // pixels
    int32_t height = 0;  // the requested height; the memory has two rows more
    int32_t pitch = 0;   // bytes from one row to the next
    int32_t format = 0;  // pixel format code
    uint8_t* surface = nullptr;
};

class CDirectDrawSurface : public CDIB {
public:
    CDirectDrawSurface();
    ~CDirectDrawSurface() override;

    // WM_PAINT: the back buffer (present-on-paint) marks itself wholly dirty and runs the
    // paint handler (the front end's frame procedure).
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // A blank surface in the manager's pixel format, registered, dirty rectangle cleared.
    // 0 done; 1 the surface already exists; otherwise the device's error.
    int32_t Create(int32_t width, int32_t height, int32_t memory = kMemorySystem);
    // A picture from the archive (null: the manager's picture archive; when that is null too, a
    // loose file of the working folder), registered, dirty rectangle cleared. 0 done; 1 the
    // surface exists or the picture is missing or unreadable; 3 invalid picture; otherwise
    // the device's error. A failed load registers nothing.
    int32_t Load(const std::string& name, CArchive* archive = nullptr,
                 int32_t memory = kMemorySystem);
    // Frees pixels, alpha plane and source name, and unregisters.
    void Release();

    // The first pixel (top row), or null when the surface has no memory or a video-memory
    // surface is lost. Every Lock is paired with Unlock.
    uint8_t* Lock();
    void Unlock();
    // A device context over the surface's pixels; null when the surface is empty or lost.
    CDeviceContext* GetDC();
    void ReleaseDC(CDeviceContext* dc);
    // 0 or the device's error (1 without memory). A restored system-memory surface keeps its
    // pixels; a restored video-memory surface comes back with undefined contents.
    int32_t Restore();

    // --- accessors used by the drawing operations ---
    // The picture rows in the surface's format (format 0 in GDI mode); empty without memory.
    PixelView GetPixelView() const override;
    // The alpha plane (also GetAlphaView() and AlphaPlane() of the bitmap part).
    int32_t GetPixelFormat() const { return m_format; }
    void SetPixelFormat(int32_t format) { m_format = format; }
    // True when the surface has pixels to draw on (a device surface, or a valid bitmap in GDI
    // mode). Operations fail with 3 on a surface without them.
    bool HasSurface() const;
    int32_t Width() const override;
    int32_t Height() const override;
    int32_t Pitch() const override;

    // Dirty rectangle: the union of what was drawn since the last clear; left, top, right,
    // bottom with right and bottom exclusive; all four zero means empty.
    FrameRect GetDirty() const { return m_dirty; }
    void SetDirty(const FrameRect& rect) { m_dirty = rect; }
    void ClearDirty() { m_dirty = FrameRect{}; }
    bool IsDirty() const {
        return m_dirty.left != 0 || m_dirty.top != 0 || m_dirty.right != 0 || m_dirty.bottom != 0;
    }
    // Takes the rectangle as it is when the current one is empty, else widens the current one.
    void MarkDirty(int32_t left, int32_t top, int32_t right, int32_t bottom);

    int32_t Memory() const { return m_memory; }
    const SurfaceDesc& Description() const { return m_desc; }
    int32_t IsPrimary() const { return m_primary; }
    int32_t PresentOnPaint() const { return m_presentOnPaint; }
    void SetPresentOnPaint(int32_t on) { m_presentOnPaint = on; }
    const std::string& SourceName() const { return m_sourceName; }
    void SetPaintHandler(std::function<void()> handler) { m_paintHandler = std::move(handler); }

    // Fault injection: the surface reports itself lost until restored (Restore answers the
    // manager's injected restore error, if any).
    void Lose();
    bool IsLost() const { return m_lost; }

private:
    friend class CDirectDrawManager;

    // The cores shared with the manager's Reload and CheckSurfaceLost (no registering).
    int32_t CreateCore(int32_t width, int32_t height, int32_t memory, int32_t format);
    int32_t LoadCore(const std::string& name, CArchive* archive, int32_t memory, int32_t format);
    // The picture rows are left as they come when the caller fills them all (a load); the
    // padding at each row's end and the spare rows are zero either way.
    int32_t AllocateMemory(int32_t width, int32_t height, int32_t memory, int32_t format,
                           bool fallbackOnAnyError, bool zeroRows = true);
    void ReleaseMemory();
    int32_t MakePrimary(int32_t format);

    bool m_hasMemory = false;
    PixelBlock m_memoryBlock;
    size_t m_memoryBytes = 0;
    std::string m_sourceName;
    int32_t m_memory = kMemorySystem;
    uint8_t* m_pixelPointer = nullptr;
    SurfaceDesc m_desc;
    int32_t m_presentOnPaint = 0;
    int32_t m_primary = 0;
    int32_t m_format = 0;
    FrameRect m_dirty;
    bool m_lost = false;
    int32_t m_locks = 0;
    CDeviceContext m_surfaceDc;
    std::function<void()> m_paintHandler;
};

}  // namespace tessaroy
