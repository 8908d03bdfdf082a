// The drawing device: it decides between memory surfaces in the screen's pixel format and GDI
// mode (24-bit bitmaps), creates the primary (the screen, presented through the frame sink)
// and the off-screen surfaces, and keeps the registry of live surfaces so that every surface
// can be rebuilt after a display change or restored after a loss. Memory surfaces are never
// lost on their own here; the fault-injection calls make the loss and restore paths testable.
#pragma once

#include <cstdint>
#include <vector>

#include "task/msg_listener.h"

namespace tessaroy {

class CArchive;
class CDirectDrawSurface;

// Device results (negative 32-bit codes; 0 is success). The names are those the traces print.
constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_GENERIC = static_cast<int32_t>(0x88760001u);
constexpr int32_t DDERR_INVALIDPARAMS = static_cast<int32_t>(0x88760002u);
constexpr int32_t DDERR_OUTOFMEMORY = static_cast<int32_t>(0x88760003u);
constexpr int32_t DDERR_UNSUPPORTED = static_cast<int32_t>(0x88760004u);
constexpr int32_t DDERR_INVALIDOBJECT = static_cast<int32_t>(0x88760005u);
constexpr int32_t DDERR_INVALIDRECT = static_cast<int32_t>(0x88760006u);
constexpr int32_t DDERR_SURFACELOST = static_cast<int32_t>(0x88760007u);
constexpr int32_t DDERR_SURFACEBUSY = static_cast<int32_t>(0x88760008u);
constexpr int32_t DDERR_WRONGMODE = static_cast<int32_t>(0x88760009u);
constexpr int32_t DDERR_NOEXCLUSIVEMODE = static_cast<int32_t>(0x8876000Au);
constexpr int32_t DDERR_IMPLICITLYCREATED = static_cast<int32_t>(0x8876000Bu);
constexpr int32_t DDERR_NODIRECTDRAWHW = static_cast<int32_t>(0x8876000Cu);
constexpr int32_t DDERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu);

// The trace name of a device result ("DDERR_SURFACELOST"), or null for an unnamed one.
const char* DirectDrawErrorName(int32_t code);

class CDirectDrawManager : public CMsgListener {
public:
    CDirectDrawManager();
    ~CDirectDrawManager() override;

    int32_t WndProc(WindowHandle, uint32_t, uintptr_t, intptr_t) override { return 0; }

    // The pixel format the screen reports for the primary (555, 565, 888, 8888; anything else
    // makes the primary format 0 and so GDI mode). Set before Init; 8888 by default.
    void SetScreenFormat(int32_t format) { m_screenFormat = format; }
    int32_t ScreenFormat() const { return m_screenFormat; }

    // 0 ready; 1 GDI mode (useDib); a device error (injected with FailInit).
    int32_t Init(WindowHandle window, int32_t useDib);
    // 0 created; 1 already created or no device; a device error.
    int32_t CreatePrimary(CDirectDrawSurface& surface);
    // 0 created (and registered); 1 the surface exists; the creation error otherwise.
    int32_t CreateSurface(CDirectDrawSurface& surface, int32_t width, int32_t height,
                          int32_t memory);
    // Rebuilds every registered surface (after a display change): pictures come back from the
    // picture archive, blank surfaces come back blank. Nothing in GDI mode.
    void Reload();
    // Restores every lost surface; one that cannot be restored is rebuilt as Reload does.
    // Nothing in GDI mode.
    void CheckSurfaceLost();

    void Register(CDirectDrawSurface* surface);
    void Unregister(CDirectDrawSurface* surface);
    void ClearRegistry() { m_registry.clear(); }
    bool IsRegistered(const CDirectDrawSurface* surface) const;
    const std::vector<CDirectDrawSurface*>& Registered() const { return m_registry; }

    void SetPictureArchive(CArchive* archive) { m_pictureArchive = archive; }
    CArchive* PictureArchive() const { return m_pictureArchive; }
    void SetPixelFormat(int32_t format) { m_format = format; }
    int32_t GetPixelFormat() const { return m_format; }
    // The device exists (Init succeeded outside GDI mode).
    bool HasDevice() const { return m_device; }
    int32_t GdiMode() const { return m_gdiMode; }
    WindowHandle Window() const { return m_window; }

    // --- fault injection and test modes ---
    // The next Init fails with error.
    void FailInit(int32_t error) { m_initError = error; }
    // The next count surface allocations fail with error (the system-memory retry counts as
    // an allocation of its own; so does the making of a blank bitmap surface).
    void FailAllocations(int32_t count, int32_t error);
    // Every registered surface reports itself lost.
    void LoseAllSurfaces();
    // Restore of a lost surface answers error (0: restores).
    void SetRestoreError(int32_t error) { m_restoreError = error; }
    int32_t RestoreError() const { return m_restoreError; }
    // Extra bytes at the end of every surface row, so code that ignores the pitch shows up.
    void SetPitchPadding(int32_t bytes) { m_pitchPadding = bytes < 0 ? 0 : bytes; }
    int32_t PitchPadding() const { return m_pitchPadding; }
    // Consumes one injected allocation failure, if any: its error, else 0.
    int32_t TakeAllocationFault();

    // Back to the state right after construction (for tests and a second start-up).
    void Reset();

private:
    void RebuildSurface(CDirectDrawSurface& surface, bool fromLoss);

    int32_t m_gdiMode = 0;
    CArchive* m_pictureArchive = nullptr;
    WindowHandle m_window = nullptr;
    int32_t m_format = 0;
    bool m_device = false;
    int32_t m_screenFormat = 8888;
    std::vector<CDirectDrawSurface*> m_registry;

    int32_t m_initError = 0;
    int32_t m_allocFailures = 0;
    int32_t m_allocError = 0;
    int32_t m_restoreError = 0;
    int32_t m_pitchPadding = 0;
};

// The one drawing device of the program.
CDirectDrawManager& DirectDrawManager();

}  // namespace tessaroy
