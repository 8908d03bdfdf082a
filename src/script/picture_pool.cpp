// Slots are found by a linear scan: there are only 100 and a scene changes a few per command.
#include "script/picture_pool.h"

#include <algorithm>
#include <cstring>

#include "effects/surface_ops.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

// Keeps loaded pictures and plain colour surfaces in a fixed set of slots that callers name by
// index. Load and CreateColour take the lowest free slot with a count of 1; AddRef and Release
// move the count, and the slot is emptied when it reaches 0. A count of 0 is the only sign of a
// free slot, so the surface is made first and the slot filled last, which leaves it free after a
// failure.
CPicturePool::CPicturePool() = default;
// Defined here because destroying the slots' unique_ptr members needs the full CDirectDrawSurface
// type, which the header only declares.
CPicturePool::~CPicturePool() = default;

int32_t CPicturePool::FreeSlot() const {
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[size_t(i)].refCount == 0) return i;
    return -1;
}

int32_t CPicturePool::Load(const std::string& name, CArchive* pictures) {
    const int32_t i = FreeSlot();
    if (i < 0) return -1;
    auto surface = std::make_unique<CDirectDrawSurface>();
    if (surface->Load(name, pictures) != 0) return -1;
    Slot& s = m_slots[size_t(i)];
    s = Slot{};
    s.refCount = 1;
    s.name = name;
    s.width = surface->Width();
    s.height = surface->Height();
    s.surface = std::move(surface);
    return i;
}

int32_t CPicturePool::CreateColour(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                                   uint8_t alpha, bool createSurface) {
    const int32_t i = FreeSlot();
    if (i < 0) return -1;
    std::unique_ptr<CDirectDrawSurface> surface;
    if (createSurface) {
        surface = std::make_unique<CDirectDrawSurface>();
        if (surface->Create(w, h) != 0) return -1;
        if (Fill(*surface, 0, 0, w, h, r, g, b) != 0) return -1;
        // A created surface usually comes with its plane already.
        CAlphaPlane& plane = surface->AlphaPlane();
        if (!plane.HoldsData() && plane.Create(w, h) != CAlphaPlane::kCreated) return -1;
        if (plane.FillAll(alpha) != 0) return -1;
        surface->SetHasAlpha(1);
        surface->ClearDirty();
    }
    // Filled in the same way with or without a surface, so StoreRecords finds size and colour in
    // both cases.
    Slot& s = m_slots[size_t(i)];
    s = Slot{};
    s.refCount = 1;
    s.name = kColourName;
    s.r = r;
    s.g = g;
    s.b = b;
    s.alpha = alpha;
    s.width = w;
    s.height = h;
    s.surface = std::move(surface);
    return i;
}

void CPicturePool::AddRef(int32_t slot) {
    // A free slot is not revived: a count on an empty slot would take it out of use with nothing
    // in it.
    if (Valid(slot) && m_slots[size_t(slot)].refCount > 0) ++m_slots[size_t(slot)].refCount;
}

void CPicturePool::Release(int32_t slot) {
    if (!Valid(slot)) return;
    Slot& s = m_slots[size_t(slot)];
    if (s.refCount <= 0) return;
    // Assigning an empty Slot destroys the surface as well. With two holders the first call only
    // takes the count from 2 to 1.
    if (--s.refCount == 0) s = Slot{};
}

CDirectDrawSurface* CPicturePool::Surface(int32_t slot) const {
    if (!Valid(slot) || m_slots[size_t(slot)].refCount <= 0) return nullptr;
    return m_slots[size_t(slot)].surface.get();
}

int32_t CPicturePool::RefCount(int32_t slot) const {
    return Valid(slot) ? m_slots[size_t(slot)].refCount : 0;
}

int32_t CPicturePool::InUse() const {
    return int32_t(std::count_if(m_slots.begin(), m_slots.end(),
                                 [](const Slot& s) { return s.refCount > 0; }));
}

// The counts are ignored, so slot numbers still held by layers are stale afterwards and have to be
// replaced.
void CPicturePool::Clear() {
    for (Slot& s : m_slots) s = Slot{};
}

void CPicturePool::StoreRecords(PoolSlotRecord (&records)[kPoolSlotCount]) const {
    for (int32_t i = 0; i < kSlots; ++i) {
        const Slot& s = m_slots[size_t(i)];
        PoolSlotRecord& out = records[i];
        std::memset(&out, 0, sizeof out);
        out.refCount = s.refCount;
        // One byte is held back, so the zeroed rest of the field ends the name even when it is
        // cut.
        const size_t n = std::min(s.name.size(), sizeof out.name - 1);
        std::memcpy(out.name, s.name.data(), n);
        out.r = s.r;
        out.g = s.g;
        out.b = s.b;
        out.alpha = s.alpha;
        out.width = s.width;
        out.height = s.height;
    }
}

}  // namespace tessaroy
