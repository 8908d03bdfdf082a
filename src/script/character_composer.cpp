// Character composition on the scene composer's layers: a base picture with one part drawn into
// it. The part is drawn into the layer's pool picture itself, so the pixels and alpha it covers
// are kept in a per-layer buffer of the part's size and put back before the next part of the
// same base. Part records come from save files: their places are clipped to the picture and a
// buffer that does not match the record is never read.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/diagnostics.h"
#include "effects/pixel_format_rules.h"
#include "effects/surface_ops.h"
#include "script/scene_composer.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

std::string_view NameOf(const PartRecord& record) {
    return std::string_view(record.name, strnlen(record.name, sizeof record.name));
}

bool IsKey(const uint8_t* p, int32_t format) {
    switch (BytesPerPixel(format)) {
        case 4:
            return IsKey32(p);
        case 3:
            return IsKey24(p);
        case 2:
            return Load16(p) == LayoutOf(format).key;
        default:
            return false;
    }
}

// The alpha of every part pixel that is not the colour key becomes the picture's alpha at
// (x + i, y + j); the rest of the picture's alpha stays.
void CopyPartAlpha(CDirectDrawSurface& picture, int32_t x, int32_t y, CDirectDrawSurface& part) {
    if (!picture.HasAlpha() || !part.HasAlpha()) return;
    CAlphaPlane& dstPlane = picture.AlphaPlane();
    const CAlphaPlane& srcPlane = part.AlphaPlane();
    if (!dstPlane.HoldsData() || !srcPlane.HoldsData()) return;
    const PixelView view = part.GetPixelView();
    if (view.Empty()) return;
    const int bpp = BytesPerPixel(view.format);
    const int64_t w = std::min({int64_t(view.width), int64_t(srcPlane.Width())});
    const int64_t h = std::min({int64_t(view.height), int64_t(srcPlane.Height())});
    const int64_t i0 = std::max<int64_t>(0, -int64_t(x));
    const int64_t j0 = std::max<int64_t>(0, -int64_t(y));
    const int64_t i1 = std::min<int64_t>(w, int64_t(dstPlane.Width()) - x);
    const int64_t j1 = std::min<int64_t>(h, int64_t(dstPlane.Height()) - y);
    for (int64_t j = j0; j < j1; ++j) {
        const uint8_t* pixels = view.Row(int32_t(j));
        const uint8_t* src = srcPlane.Row(int32_t(j));
        uint8_t* dst = dstPlane.Row(int32_t(y + j));
        if (!src || !dst) continue;
        for (int64_t i = i0; i < i1; ++i)
            if (!IsKey(pixels + i * bpp, view.format)) dst[x + i] = src[i];
    }
}

}  // namespace

void CSceneComposer::ReleasePartBuffers() {
    for (auto& buffer : m_partBuffers) buffer.reset();
}

bool CSceneComposer::RestorePart(int32_t index, CDirectDrawSurface& picture,
                                 const PartRecord& record) {
    if (record.width <= 0 || record.height <= 0) return true;
    CDirectDrawSurface* buffer = m_partBuffers[size_t(index)].get();
    if (!buffer || !buffer->HasSurface() || buffer->Width() != record.width ||
        buffer->Height() != record.height)
        return false;
    Blt(picture, record.x, record.y, record.width, record.height, *buffer, 0, 0, kBlendOpaque);
    if (picture.AlphaPlane().HoldsData() && buffer->AlphaPlane().HoldsData())
        picture.AlphaPlane().BltPlane(record.x, record.y, record.width, record.height,
                                      buffer->AlphaPlane(), 0, 0, CAlphaPlane::kModeCopy);
    return true;
}

bool CSceneComposer::DrawPart(int32_t index, CDirectDrawSurface& picture, CDirectDrawSurface& part,
                              int32_t x, int32_t y) {
    const int32_t w = part.Width(), h = part.Height();
    auto& buffer = m_partBuffers[size_t(index)];
    buffer.reset();
    if (w <= 0 || h <= 0) return false;
    buffer = std::make_unique<CDirectDrawSurface>();
    CAlphaPlane& plane = buffer->AlphaPlane();
    if (buffer->Create(w, h) != 0 ||
        (!plane.HoldsData() && plane.Create(w, h) != CAlphaPlane::kCreated)) {
        buffer.reset();
        return false;
    }
    // Pixels of the part that lie outside the picture are neither saved nor drawn.
    Blt(*buffer, 0, 0, w, h, picture, x, y, kBlendOpaque);
    if (picture.AlphaPlane().HoldsData())
        plane.BltPlane(0, 0, w, h, picture.AlphaPlane(), x, y, CAlphaPlane::kModeCopy);
    Blt(picture, x, y, w, h, part, 0, 0, kBlendKeyed);
    CopyPartAlpha(picture, x, y, part);
    return true;
}

void CSceneComposer::ComposeCharacter(CScriptData& data, int32_t index, std::string_view character,
                                      std::string_view pose, std::string_view partName) {
    if (index < 1 || index >= kLayerCount) return;
    LayerSet& pending = data.State().Pending();
    LayerRecord& layer = pending.layers[index];
    PartRecord& record = pending.parts[index];
    const std::string who = "\"" + std::string(character) + "\" pose \"" + std::string(pose) + "\"";

    // Everything is looked up and loaded before the layer is touched, so that a failure leaves
    // the layer and its record as they were.
    const std::optional<std::string> base = data.Characters().FindBase(character, pose);
    if (!base) {
        data.ReportError("no base picture for " + who + " in c_base.csv; nothing changes");
        return;
    }
    const std::optional<PartPlacement> placement =
        data.Characters().FindPart(character, pose, partName);
    if (!placement) {
        data.ReportError("no part \"" + std::string(partName) + "\" for " + who +
                         " in c_parts.csv; nothing changes");
        return;
    }
    const bool noPart = placement->picture == CharacterTables::kNoPart;
    CDirectDrawSurface partPicture;
    if (!noPart && partPicture.Load(placement->picture, Pictures()) != 0) {
        data.ReportError("part picture \"" + placement->picture +
                         "\" missing from the picture archive or unreadable; nothing changes");
        return;
    }

    CDirectDrawSurface* picture = m_pool.Surface(layer.slot);
    const bool sameBase =
        picture != nullptr && picture->HasSurface() &&
        std::string_view(layer.name, strnlen(layer.name, sizeof layer.name)) == *base;
    if (sameBase) {
        if (!RestorePart(index, *picture, record))
            data.ReportError("the pixels under part \"" + std::string(NameOf(record)) +
                             "\" were not kept; they cannot be put back");
    } else {
        const int32_t slot = m_pool.Load(*base, Pictures());
        picture = m_pool.Surface(slot);
        if (picture == nullptr || !picture->HasSurface()) {
            m_pool.Release(slot);
            data.ReportError("base picture \"" + *base +
                             "\" missing from the picture archive or unreadable; nothing changes");
            return;
        }
        PlaceLoaded(layer, *base, slot);
        m_partBuffers[size_t(index)].reset();
    }
    // The record now describes the plain base; it names the part only once it is drawn.
    std::memset(&record, 0, sizeof record);
    if (noPart) return;
    std::memcpy(record.name, placement->picture.data(),
                std::min(placement->picture.size(), sizeof record.name - 1));
    record.x = placement->x;
    record.y = placement->y;
    if (DrawPart(index, *picture, partPicture, record.x, record.y)) {
        record.width = partPicture.Width();
        record.height = partPicture.Height();
    } else {
        data.ReportError("no memory to keep the pixels under part \"" + placement->picture +
                         "\"; it is not drawn");
        std::memset(&record, 0, sizeof record);
    }
}

void CSceneComposer::ReapplyParts(ScriptState& state) {
    LayerSet& pending = state.Pending();
    const std::string_view script(state.scriptName,
                                  strnlen(state.scriptName, sizeof state.scriptName));
    for (int32_t i = 0; i < kLayerCount; ++i) {
        PartRecord& record = pending.parts[i];
        const std::string name(NameOf(record));
        m_partBuffers[size_t(i)].reset();
        if (name.empty() || name == CharacterTables::kNoPart) continue;
        CDirectDrawSurface* picture = m_pool.Surface(pending.layers[i].slot);
        CDirectDrawSurface part;
        if (picture == nullptr || !picture->HasSurface()) {
            ReportDataError(script, 0, "part \"" + name + "\" has no picture to be drawn on");
        } else if (part.Load(name, Pictures()) != 0) {
            ReportDataError(script, 0, "part picture \"" + name + "\" of the loaded game missing");
        } else if (DrawPart(i, *picture, part, record.x, record.y)) {
            record.width = part.Width();
            record.height = part.Height();
            continue;
        }
        // Nothing was drawn, so nothing may be put back later.
        record.width = record.height = 0;
    }
}

}  // namespace tessaroy
