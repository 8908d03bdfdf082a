// The task viewer's lists, layer information, thumbnail and preview.
#include "debug/task_viewer.h"

#include <cstdarg>
#include <cstdio>

#include "gfx/direct_draw_surface.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "script/picture_pool.h"
#include "script/script_state.h"
#include "task/task_manager.h"

namespace tessaroy {

namespace {

// Builds text lists of tasks, layers and picture slots, and lets a selected row lead to details, a
// thumbnail and a preview. Refresh fills the lists and the row map; selecting an upper row looks
// up its set and layer there and reads the live state. Thumbnail and preview keep slot or set
// numbers, not surfaces, and look the surface up again for each frame. Draw copies the model to
// the UI, then applies the actions it returns.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // A longer row is cut to 511 bytes, and vsnprintf still terminates it.
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// A CP932 name field as UTF-8 (it may lack its terminator).
std::string Name(const char* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] != '\0') ++n;
    return Cp932ToUtf8(std::string_view(field, n));
}

// Accepts null, and guarantees a width and height above zero to callers that pass them on.
bool Exists(const CDirectDrawSurface* s) {
    return s && s->HasSurface() && s->Width() > 0 && s->Height() > 0;
}

// The captions the information fields hold until a row is chosen.
const std::array<std::string, 6> kCaptions = {"表示",   "透過設定", "Z座標",
                                              "XY座標", "参照数",   "サーフェイス"};

}  // namespace

// Refresh reads the sources at once, so they must be usable at construction.
CTaskViewer::CTaskViewer(TaskViewerSources sources) : m_src(sources), m_info(kCaptions) {
    Refresh();
}

// Any value but 1 hides the window; an open preview stays open.
void CTaskViewer::Show(int32_t on) {
    m_shown = on == 1;
    if (m_shown) Refresh();
}

void CTaskViewer::MoveTo(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    m_place = true;
}

void CTaskViewer::SetMode(int32_t mode) {
    // Every value other than kTaskMode selects render mode.
    m_mode = mode == kTaskMode ? kTaskMode : kRenderMode;
    Refresh();
}

void CTaskViewer::Refresh() {
    m_upper.clear();
    m_lower.clear();
    m_rowMap.fill(RowRef{});
    // Old row numbers would point at other entries in the new lists, so both selections are
    // dropped.
    m_upperSelected = m_lowerSelected = -1;
    auto addUpper = [this](std::string row, int32_t set, int32_t layer) {
        // The size before the push is the new row's number, which keeps the map in step with the
        // list.
        if (m_upper.size() < kRowMapSize) m_rowMap[m_upper.size()] = RowRef{set, layer};
        m_upper.push_back(std::move(row));
    };
    if (m_mode == kTaskMode) {
        addUpper("【タスクリスト】", 0, 0);
        if (!m_src.tasks) return;
        CTask* tail = m_src.tasks->Tail();
        for (CTask* t = m_src.tasks->Head(); t; t = t->Next()) {
            addUpper(Format("%08X %s", t->Priority(), t->Name().c_str()), 0, 0);
            // The walk ends after the tail as well as at null, so the tail's next link is never
            // followed.
            if (t == tail) break;
        }
        return;
    }
    // Zeroed records give empty names when there is no pool.
    PoolSlotRecord pool[kPoolSlotCount] = {};
    if (m_src.pool) m_src.pool->StoreRecords(pool);
    addUpper("【レンダーリスト】", -1, -1);
    for (int32_t s = 0; s < 2; ++s) {
        addUpper(Format("[%02d] レンダー", s), s, -1);
        if (!m_src.state) continue;
        const LayerSet& set = m_src.state->layerSets[s];
        for (int32_t k = 0; k < kLayerCount; ++k) {
            const LayerRecord& l = set.layers[k];
            // Unused layers get no row, so a row number does not tell the layer. With layers 0 and
            // 3 used in set 0, row 1 is the set, row 2 maps to (0, 0), row 3 to (0, 3) and row 4
            // is set 1.
            if (l.slot == -1) continue;
            const std::string name = l.slot >= 0 && l.slot < kPoolSlotCount
                                         ? Name(pool[l.slot].name, sizeof pool[l.slot].name)
                                         : std::string();
            addUpper(Format(" ├[%02d] Z:%d --- ｻｰﾌｪｲｽ[%d:%s]", k, l.priority, l.slot, name.c_str()),
                     s, k);
        }
    }
    // The title takes row 0, so slot n stands at row n + 1; the selection code relies on this
    // offset.
    m_lower.push_back("【サーフェイスリスト】");
    for (int32_t n = 0; n < kPoolSlotCount; ++n) {
        const int32_t refs = m_src.pool ? m_src.pool->RefCount(n) : 0;
        // A missing pool also counts as 0 references, so the pool is not null below this check.
        if (refs == 0) {
            m_lower.push_back(Format("[%04d] ----------------", n));
            continue;
        }
        const CDirectDrawSurface* surface = m_src.pool->Surface(n);
        // A slot can be referenced without having a usable surface; its size is then listed as 0.
        const bool has = Exists(surface);
        m_lower.push_back(Format("[%04d] 参照:%d | x:%4d | y:%4d | %s", n, refs,
                                 has ? surface->Width() : 0, has ? surface->Height() : 0,
                                 Name(pool[n].name, sizeof pool[n].name).c_str()));
    }
}

void CTaskViewer::SelectUpper(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= m_upper.size()) return;
    m_upperSelected = row;
    if (m_mode == kRenderMode) LayerInformation();
}

void CTaskViewer::SelectLower(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= m_lower.size()) return;
    m_lowerSelected = row;
}

void CTaskViewer::LayerInformation() {
    // Everything is reset first, so each early return leaves dashes and no thumbnail from the
    // previous row.
    m_info.fill("----");
    m_thumbnailSlot = m_thumbnailSet = -1;
    m_thumbnailW = m_thumbnailH = 0;
    const RowRef ref = RowMap(static_cast<size_t>(m_upperSelected));
    if (ref.set < 0 || ref.set > 1) return;
    std::array<std::string, 6> texts;  // all empty for a set's row
    const CDirectDrawSurface* source = nullptr;
    if (ref.layer >= 0) {
        if (!m_src.state || ref.layer >= kLayerCount) return;
        const LayerRecord& l = m_src.state->layerSets[ref.set].layers[ref.layer];
        // Selects the layer's picture in the lower list too: slot 5 becomes row 6. A double click
        // on the layer then previews that row.
        if (l.slot >= 0 && l.slot < kPoolSlotCount) m_lowerSelected = l.slot + 1;
        texts[0] = l.shown == 1 ? "表示  O N" : "表示  OFF";
        texts[1] = l.blendMode != 0 ? "透過設定 O N" : "透過設定 OFF";
        texts[2] = Format("Z座標  %d", l.priority);
        texts[3] = Format("ｻｰﾌｪｲｽ %d", l.slot);
        texts[5] = Format("XY座標(%d,%d)", l.x, l.y);
        source = m_src.pool ? m_src.pool->Surface(l.slot) : nullptr;
        if (Exists(source)) m_thumbnailSlot = l.slot;
    } else {
        source = Scene(ref.set);
        // A set without a composed scene keeps the dashes.
        if (!source) return;
        m_thumbnailSet = ref.set;
    }
    if (Exists(source))
        ThumbnailSize(source->Width(), source->Height(), &m_thumbnailW, &m_thumbnailH);
    m_info = texts;
}

// 1280 x 720 compares 115200 with 86400, so the width becomes 120 and the height 720 * 120 / 1280
// = 67. 700 x 600 compares 63000 with 72000 and gives 105 x 90. The products are 64-bit so that
// large sizes cannot overflow.
void CTaskViewer::ThumbnailSize(int32_t w, int32_t h, int32_t* tw, int32_t* th) {
    *tw = *th = 0;
    if (w <= 0 || h <= 0) return;
    // Wider than the area's 4:3 fills its width, anything else its height: a picture only a
    // little wider than high (700 x 600) would otherwise come out taller than 90.
    if (int64_t{w} * kThumbnailH >= int64_t{h} * kThumbnailW) {
        *tw = kThumbnailW;
        *th = static_cast<int32_t>(int64_t{h} * kThumbnailW / w);
    } else {
        *tw = static_cast<int32_t>(int64_t{w} * kThumbnailH / h);
        *th = kThumbnailH;
    }
}

const CDirectDrawSurface* CTaskViewer::Thumbnail() const {
    // LayerInformation sets at most one of the two numbers, so the order of the checks decides
    // nothing.
    if (m_thumbnailSet >= 0) return Scene(m_thumbnailSet);
    const CDirectDrawSurface* s =
        m_thumbnailSlot >= 0 && m_src.pool ? m_src.pool->Surface(m_thumbnailSlot) : nullptr;
    return Exists(s) ? s : nullptr;
}

const CDirectDrawSurface* CTaskViewer::Scene(int32_t set) const {
    if (set < 0 || set > 1) return nullptr;
    return Exists(m_src.scenes[static_cast<size_t>(set)]) ? m_src.scenes[static_cast<size_t>(set)]
                                                          : nullptr;
}

void CTaskViewer::DoubleClickUpper() {
    if (m_mode != kRenderMode || m_upperSelected < 0) return;
    // A layer's row previews the picture selected in the lower list; a set's row previews its
    // scene. The title row maps to set -1, for which no scene is found.
    ShowPreview(RowMap(static_cast<size_t>(m_upperSelected)).layer >= 0 ? kPreviewPicture
                                                                        : kPreviewScene);
}

void CTaskViewer::DoubleClickLower() {
    if (m_mode == kRenderMode) ShowPreview(kPreviewPicture);
}

void CTaskViewer::ShowPreview(int32_t kind) {
    const CDirectDrawSurface* source = nullptr;
    if (kind == kPreviewPicture) {
        const int32_t slot = m_lowerSelected - 1;
        // The title row and an empty selection give a negative slot, and an unreferenced slot is
        // refused, so all of them end as -1.
        m_previewSlot = slot >= 0 && m_src.pool && m_src.pool->RefCount(slot) > 0 ? slot : -1;
        if (m_previewSlot >= 0) source = m_src.pool->Surface(m_previewSlot);
    } else {
        const int32_t set =
            m_upperSelected >= 0 ? RowMap(static_cast<size_t>(m_upperSelected)).set : -1;
        m_previewSet = Scene(set) ? set : -1;
        if (m_previewSet >= 0) source = Scene(m_previewSet);
    }
    // Nothing found: the preview keeps its size and paints nothing new.
    if (!Exists(source) && !(kind == kPreviewPicture && m_previewSlot >= 0)) return;
    m_previewShown = true;
    m_previewKind = kind;
    // A referenced slot without a surface still opens the preview, but the last size stays.
    if (Exists(source)) {
        m_previewW = source->Width();
        m_previewH = source->Height();
    }
}

const CDirectDrawSurface* CTaskViewer::PreviewSource() const {
    const CDirectDrawSurface* s = nullptr;
    if (m_previewKind == kPreviewPicture) {
        if (m_previewSlot >= 0 && m_src.pool) s = m_src.pool->Surface(m_previewSlot);
    } else {
        s = Scene(m_previewSet);
    }
    return Exists(s) ? s : nullptr;
}

void CTaskViewer::Draw(PlatformWindow& window) {
    // The preview is drawn even when the list window is hidden.
    if (!m_shown && !m_previewShown) return;
    TaskViewerUiState s;
    s.open = m_shown;
    s.place = m_place;
    s.x = m_x;
    s.y = m_y;
    s.upper = m_upper;
    s.lower = m_lower;
    s.upperSelected = m_upperSelected;
    s.lowerSelected = m_lowerSelected;
    s.info = m_info;
    if (const CDirectDrawSurface* thumbnail = Thumbnail()) {
        s.thumbnail = thumbnail->GetPixelView();
        s.thumbnailW = m_thumbnailW;
        s.thumbnailH = m_thumbnailH;
    }
    s.previewOpen = m_previewShown;
    if (const CDirectDrawSurface* p = PreviewSource()) s.preview = p->GetPixelView();
    if (s.preview.Empty() && m_previewW > 0) {
        s.preview.width = m_previewW;  // the size kept, no pixels
        s.preview.height = m_previewH;
    }
    const TaskViewerUiActions a = DrawTaskViewerUi(window, s);
    m_place = false;
    // A click on the row already selected is skipped, so it does not reload the information or
    // move the lower selection back to the layer's picture.
    if (a.upperClicked >= 0 && a.upperClicked != m_upperSelected) SelectUpper(a.upperClicked);
    if (a.lowerClicked >= 0) SelectLower(a.lowerClicked);
    // Double clicks come after the selections because they act on the selected row.
    if (a.upperDoubleClicked) DoubleClickUpper();
    if (a.lowerDoubleClicked) DoubleClickLower();
    if (a.previewSurface) ShowPreview(kPreviewPicture);
    if (a.previewRender) ShowPreview(kPreviewScene);
    // The rebuild follows the clicks because their row numbers belong to the lists just drawn.
    if (a.refresh) Refresh();
    if (a.taskMode) SetMode(kTaskMode);
    if (a.renderMode) SetMode(kRenderMode);
    if (a.previewClose) ClosePreview();
    if (a.close) m_shown = false;
}

}  // namespace tessaroy
