// The story's picture pool: 100 slots of reference-counted surfaces that the scene layers point
// at by slot number. Loading never shares a slot between two layers, so a layer's picture lives
// exactly as long as the layers (pending and current) that hold its slot.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "script/script_state.h"

namespace tessaroy {

class CArchive;
class CDirectDrawSurface;

class CPicturePool {
public:
    static constexpr int32_t kSlots = kPoolSlotCount;
    // The name a colour surface's slot carries ("指定無し" in the engine's code page).
    static constexpr const char* kColourName = "\x8E\x77\x92\xE8\x96\xB3\x82\xB5";

    CPicturePool();
    ~CPicturePool();
    CPicturePool(const CPicturePool&) = delete;
    CPicturePool& operator=(const CPicturePool&) = delete;

    // The first free slot with the picture loaded (count 1); -1 when every slot is in use or
    // the picture cannot be loaded (the slot then stays free).
    int32_t Load(const std::string& name, CArchive* pictures);
    // A w x h surface filled with r, g, b whose alpha plane holds `alpha` everywhere. With
    // createSurface false (the hidden skip) the slot is taken but holds no surface. -1 when
    // every slot is in use or the surface cannot be made.
    int32_t CreateColour(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha,
                         bool createSurface = true);
    // Slots outside 0..99 and free slots are ignored.
    void AddRef(int32_t slot);
    void Release(int32_t slot);
    // The slot's surface, or null for -1, a free slot or a slot without a surface.
    CDirectDrawSurface* Surface(int32_t slot) const;
    int32_t RefCount(int32_t slot) const;
    int32_t InUse() const;
    // Empties every slot.
    void Clear();
    // The slots as the story record stores them.
    void StoreRecords(PoolSlotRecord (&records)[kPoolSlotCount]) const;

private:
    struct Slot {
        int32_t refCount = 0;
        std::string name;
        uint8_t r = 0, g = 0, b = 0, alpha = 0;
        int32_t width = 0, height = 0;
        std::unique_ptr<CDirectDrawSurface> surface;
    };
    int32_t FreeSlot() const;
    static bool Valid(int32_t slot) { return slot >= 0 && slot < kSlots; }

    std::array<Slot, kSlots> m_slots;
};

}  // namespace tessaroy
