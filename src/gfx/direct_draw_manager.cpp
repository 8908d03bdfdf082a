// The drawing device and the registry of live surfaces.
#include "gfx/direct_draw_manager.h"

#include <algorithm>

#include "core/error_log.h"
#include "gfx/direct_draw_surface.h"
#include "platform/pixel_view.h"

namespace tessaroy {

// Hands out and rebuilds the drawing surfaces and turns device result codes into names for the
// log. Init comes first, because CreatePrimary refuses to work without the device flag Init sets.
// CreatePrimary then settles m_format, which CreateSurface passes on to each surface; format 0
// sends a surface to its bitmap part. Surfaces made successfully enter m_registry, a list of plain
// pointers that owns nothing, and Reload and CheckSurfaceLost walk a copy of it to rebuild them.
// The injected faults are kept here too and are consumed by Init and by the surfaces' own
// allocation code.
const char* DirectDrawErrorName(int32_t code) {
    switch (code) {
        case DDERR_GENERIC:
            return "DDERR_GENERIC";
        case DDERR_INVALIDPARAMS:
            return "DDERR_INVALIDPARAMS";
        case DDERR_OUTOFMEMORY:
            return "DDERR_OUTOFMEMORY";
        case DDERR_UNSUPPORTED:
            return "DDERR_UNSUPPORTED";
        case DDERR_INVALIDOBJECT:
            return "DDERR_INVALIDOBJECT";
        case DDERR_INVALIDRECT:
            return "DDERR_INVALIDRECT";
        case DDERR_SURFACELOST:
            return "DDERR_SURFACELOST";
        case DDERR_SURFACEBUSY:
            return "DDERR_SURFACEBUSY";
        case DDERR_WRONGMODE:
            return "DDERR_WRONGMODE";
        case DDERR_NOEXCLUSIVEMODE:
            return "DDERR_NOEXCLUSIVEMODE";
        case DDERR_IMPLICITLYCREATED:
            return "DDERR_IMPLICITLYCREATED";
        case DDERR_NODIRECTDRAWHW:
            return "DDERR_NODIRECTDRAWHW";
        case DDERR_OUTOFVIDEOMEMORY:
            return "DDERR_OUTOFVIDEOMEMORY";
        default:
            return nullptr;
    }
}

CDirectDrawManager& DirectDrawManager() {
    // Never destroyed: surfaces with static lifetime unregister themselves at exit.
    static CDirectDrawManager* manager = new CDirectDrawManager;
    return *manager;
}

CDirectDrawManager::CDirectDrawManager() : CMsgListener("CDirectDrawManager") {}

CDirectDrawManager::~CDirectDrawManager() = default;

// Only the list of pointers is emptied: the surfaces keep their memory but are no longer reached
// by Reload or CheckSurfaceLost.
void CDirectDrawManager::Reset() {
    m_gdiMode = 0;
    m_pictureArchive = nullptr;
    m_window = nullptr;
    m_format = 0;
    m_device = false;
    m_screenFormat = kPixelFormat8888;
    m_registry.clear();
    m_initError = 0;
    m_allocFailures = 0;
    m_allocError = 0;
    m_restoreError = 0;
    m_pitchPadding = 0;
}

int32_t CDirectDrawManager::Init(WindowHandle window, int32_t useDib) {
    ErrorLog().Write("CDirectDrawManager::Init()");
    m_device = false;
    m_format = 0;
    m_registry.clear();
    // This path returns before the injected error is read, so an error set with FailInit stays
    // pending for the next Init that asks for a device.
    if (useDib == 1) {
        m_gdiMode = 1;
        return 1;
    }
    m_gdiMode = 0;
    const int32_t created = m_initError;
    m_initError = 0;
    ErrorLog().Printf("DirectDrawCreate = %d", created);
    // On failure m_device stays false and m_format stays 0, so CreatePrimary answers 1 and later
    // surfaces are made as 24-bit bitmaps.
    if (created != DD_OK) {
        if (const char* name = DirectDrawErrorName(created)) ErrorLog().Write(name);
        return created;
    }
    m_device = true;
    ErrorLog().Printf("SetCooperativeLevel = %d", DD_OK);
    m_window = window;
    return DD_OK;
}

int32_t CDirectDrawManager::CreatePrimary(CDirectDrawSurface& surface) {
    if (surface.m_hasMemory || !m_device) return 1;
    // The screen's format as a code; a layout the drawing code does not know means GDI mode.
    int32_t code = m_screenFormat;
    if (code != kPixelFormat555 && code != kPixelFormat565 && code != kPixelFormat888 &&
        code != kPixelFormat8888)
        code = 0;
    surface.MakePrimary(code);
    // Surfaces created from here on take this format, so the primary has to be made before them.
    m_format = code;
    Register(&surface);
    return DD_OK;
}

int32_t CDirectDrawManager::CreateSurface(CDirectDrawSurface& surface, int32_t width,
                                          int32_t height, int32_t memory) {
    const int32_t result = surface.CreateCore(width, height, memory, m_format);
    if (result == 0) {
        Register(&surface);
        surface.ClearDirty();
    }
    return result;
}

// Size, memory kind and name are read first because releasing the surface resets its description
// and, after a loss, its name as well.
void CDirectDrawManager::RebuildSurface(CDirectDrawSurface& surface, bool fromLoss) {
    const int32_t width = surface.Width(), height = surface.Height();
    const int32_t memory = surface.Memory();
    // This must be a copy: Release clears the surface's own string, and a reference would then
    // read as a blank surface.
    const std::string name = surface.SourceName();
    if (fromLoss)
        surface.Release();
    else
        surface.ReleaseMemory();
    if (!name.empty()) {
        // Pictures come back from the picture archive they were loaded from.
        const int32_t result = surface.LoadCore(name, m_pictureArchive, memory, m_format);
        if (result == 0) {
            Register(&surface);
            return;
        }
        // Rather than an empty surface that every later drawing would trip over, a blank one
        // of the same size.
        ErrorLog().Printf("CDirectDrawManager: %s could not be reloaded (%d)", name.c_str(),
                          result);
    }
    // A picture that ends up here after a display change keeps its source name, so the next Reload
    // tries the archive again. After a loss Release has dropped the name, and the surface stays
    // blank from then on.
    if (surface.CreateCore(width, height, memory, m_format) == 0) Register(&surface);
}

void CDirectDrawManager::Reload() {
    // Format 0 with a device: the back buffer fell back to a bitmap, so this is GDI mode too.
    if (m_gdiMode || !m_device || m_format == kPixelFormatDib) return;
    ErrorLog().Write("CDirectDrawManager::Reload");
    // A snapshot: rebuilding unregisters and registers surfaces while the walk goes on.
    const std::vector<CDirectDrawSurface*> snapshot = m_registry;
    for (CDirectDrawSurface* surface : snapshot) {
        // The registry is asked before the pointer is followed, since a surface destroyed during
        // the walk has unregistered itself but is still in the snapshot.
        if (!IsRegistered(surface) || !surface->m_hasMemory) continue;
        if (surface->IsPrimary()) {
            // CreatePrimary answers 1 for a surface that still has memory, so the flag has to be
            // dropped first. It also sets m_format again, which the surfaces later in the walk are
            // rebuilt with.
            surface->ReleaseMemory();
            CreatePrimary(*surface);
        } else {
            RebuildSurface(*surface, false);
        }
    }
}

void CDirectDrawManager::CheckSurfaceLost() {
    if (m_gdiMode || !m_device || m_format == kPixelFormatDib) return;
    ErrorLog().Write("check surface lost");
    const std::vector<CDirectDrawSurface*> snapshot = m_registry;
    for (CDirectDrawSurface* surface : snapshot) {
        if (!IsRegistered(surface) || !surface->m_hasMemory) continue;
        // Restore also answers DD_OK for a surface that was not lost, so intact surfaces keep
        // their pixels and only failed restores go on to a rebuild.
        if (surface->Restore() == DD_OK) continue;
        if (surface->IsPrimary()) {
            surface->Release();
            CreatePrimary(*surface);
        } else {
            RebuildSurface(*surface, true);
        }
    }
}

void CDirectDrawManager::Register(CDirectDrawSurface* surface) {
    // A surface is listed once however often it is registered, so no walk rebuilds it twice.
    if (surface && !IsRegistered(surface)) m_registry.push_back(surface);
}

void CDirectDrawManager::Unregister(CDirectDrawSurface* surface) {
    // Removing a surface that is not listed changes nothing, which lets the destructor unregister
    // again after Release.
    m_registry.erase(std::remove(m_registry.begin(), m_registry.end(), surface), m_registry.end());
}

bool CDirectDrawManager::IsRegistered(const CDirectDrawSurface* surface) const {
    return std::find(m_registry.begin(), m_registry.end(), surface) != m_registry.end();
}

void CDirectDrawManager::FailAllocations(int32_t count, int32_t error) {
    m_allocFailures = count < 0 ? 0 : count;
    m_allocError = error;
}

int32_t CDirectDrawManager::TakeAllocationFault() {
    // AllocateMemory asks once per attempt. With FailAllocations(1, DDERR_OUTOFVIDEOMEMORY) the
    // first attempt fails and the system-memory retry succeeds; with a count of 2 both fail.
    if (m_allocFailures <= 0) return 0;
    --m_allocFailures;
    return m_allocError;
}

void CDirectDrawManager::LoseAllSurfaces() {
    // The registry can be walked directly here because Lose only sets a flag and never registers
    // or unregisters.
    for (CDirectDrawSurface* surface : m_registry) surface->Lose();
}

}  // namespace tessaroy
