// Text and mask choices: boxes, hovering, keys, the cursor glide and picking.
#include "text/select.h"

#include <algorithm>

#include "core/sjis.h"
#include "platform/clock.h"
#include "platform/frame_sink.h"
#include "script/script_data.h"
#include "script/system_data.h"
#include "text/mes_win_draw.h"
#include "text/message_page.h"
#include "text/message_reveal.h"

namespace tessaroy {

CSelect::CSelect() {
    SetName("CSelect");
    SetProc(0, &CSelect::Procedure);
    // A zero-initialised id would mean slot 0 with the colour black, so a black mask pixel would
    // pick choice 0 before any colour was set.
    m_maskIds.fill(kNone);
}

void CSelect::Procedure() {
    // Everything happens in the main game task's calls; the task only waits to be ended.
}

// The edges are stored as given and HitTestChoice counts all four as inside. Setting a box is also
// what marks the choice as shown, which MoveSelection and StartGlide go by.
void CSelect::SetChoiceBox(int32_t i, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (i < 0 || i >= kChoiceCount) return;
    m_boxes[size_t(i)] = Box{left, top, right, bottom};
    m_shown[size_t(i)] = true;
}

void CSelect::ClearChoiceBoxes() {
    m_boxes.fill(Box{0, 0, 0, 0});
    // A box of a record that is not shown would otherwise hit at (0, 0).
    m_shown.fill(false);
}

// Boxes that share an edge both hold its points, and the lower index wins. On a miss *box is left
// untouched.
int32_t CSelect::HitTestChoice(int32_t x, int32_t y, Box* box) const {
    for (int32_t i = 0; i < kChoiceCount; ++i) {
        const Box& b = m_boxes[size_t(i)];
        if (m_shown[size_t(i)] && b.left <= x && x <= b.right && b.top <= y && y <= b.bottom) {
            if (box) *box = b;
            return i;
        }
    }
    return kNone;
}

CSelect::Box CSelect::GetChoiceBox(int32_t i) const {
    return i < 0 || i >= kChoiceCount ? Box{} : m_boxes[size_t(i)];
}

void CSelect::SetMaskColor(int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    if (slot < 0 || slot >= kMaskChoiceCount) return;
    m_maskColours[size_t(slot) * 3 + 0] = r;
    m_maskColours[size_t(slot) * 3 + 1] = g;
    m_maskColours[size_t(slot) * 3 + 2] = b;
    // The id equals the slot while the slot is in use; kNone is what tells an unused slot from one
    // whose colour really is black.
    m_maskIds[size_t(slot)] = slot;
}

void CSelect::ClearMaskColors() {
    m_maskColours.fill(0);
    m_maskIds.fill(kNone);
}

bool CSelect::LoadMask(const std::string& name) {
    m_mask.Free();
    // The name is kept even when the read fails, so OpenMaskChoices does not try the same picture
    // again; Reopen calls LoadMask itself and so does.
    m_maskName = name;
    if (name.empty()) return false;
    CArchive* archive = m_wiring.pictures ? m_wiring.pictures() : nullptr;
    return m_mask.Read(name, archive) == 0 && m_mask.Valid();
}

int32_t CSelect::HitTestMask(int32_t x, int32_t y) const {
    // Outside the picture there is no colour (it would read as white and could hit).
    if (!m_mask.Valid() || x < 0 || y < 0 || x >= m_mask.Width() || y >= m_mask.Height())
        return kNone;
    uint32_t rgb = 0;
    // Converting a one-pixel rectangle spares this code the picture's own pixel format. Red is in
    // bits 16 to 23, so 0xFF8000 gives r 255, g 128, b 0. The match below is exact, with no
    // tolerance.
    ConvertToXrgb8888(m_mask.GetPixelView(), FrameRect{x, y, x + 1, y + 1}, &rgb, 1);
    const uint8_t r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
    for (int32_t slot = 0; slot < kMaskChoiceCount; ++slot) {
        const uint8_t* c = &m_maskColours[size_t(slot) * 3];
        if (m_maskIds[size_t(slot)] != kNone && c[0] == r && c[1] == g && c[2] == b)
            return m_maskIds[size_t(slot)];
    }
    return kNone;
}

// With no windows wired the origin stays (0, 0), so screen and window coordinates coincide. The
// modulo keeps the stored window number inside the window range.
void CSelect::Origin(const ScriptState& state, int32_t& x, int32_t& y) const {
    x = y = 0;
    if (m_wiring.windows)
        m_wiring.windows->TextOrigin(int32_t(state.currentWindow % kWindowCount), x, y);
}

// Works in two passes: the first appends every text and notes which cells it produced, the second
// turns those cells into boxes. The page and all hover state are reset first, so calling it again
// rebuilds the choices from the records.
int32_t CSelect::OpenChoices(CScriptData& data, int32_t cursorX, int32_t cursorY) {
    ScriptState& state = data.State();
    MessagePage& page = data.CurrentPage();
    ClearPage(page);
    ClearChoiceBoxes();
    m_hovered = kNone;
    m_glide.active = false;
    // No real cursor position equals this, so the next Hover tests the cursor even if it has not
    // moved since the last choices.
    m_lastCursorX = m_lastCursorY = INT32_MIN;
    m_warped = false;
    std::array<std::pair<int32_t, int32_t>, kChoiceCount> cells{};
    for (int32_t i = 0; i < kChoiceCount; ++i) {
        const ChoiceRecord& record = state.choices[i];
        const std::string_view text = FieldText(record.text);
        cells[size_t(i)] = {0, 0};
        if (text.empty()) continue;
        const int32_t from = page.cellCount;
        data.AppendText(text);
        data.AppendText("\n");
        // A half-open range: if the page held 5 cells before the text and 9 after it, the choice
        // owns cells 5 to 8. An empty record keeps {0, 0} and gets no box.
        cells[size_t(i)] = {from, page.cellCount};
    }
    // The boxes once the whole page is laid out, over each choice's text and its line break.
    int32_t shown = 0;
    for (int32_t i = 0; i < kChoiceCount; ++i) {
        const auto [from, to] = cells[size_t(i)];
        // The limits start inverted, so a choice without a placed cell still has left > right and
        // is skipped below.
        int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        for (int32_t k = from; k < to && k < kPageCells; ++k) {
            const TextCell& c = page.cells[k];
            if (!CellPlaced(c)) continue;
            // Cells are relative to the text layer, boxes to the window's surface. A lone cell at
            // x 0 with width 24 spans 30 to 54, and its right edge is then widened to 790.
            left = std::min(left, c.x + kTextLayerOffset);
            top = std::min(top, c.y + kTextLayerOffset);
            right = std::max(right, c.x + c.width + kTextLayerOffset);
            bottom = std::max(bottom, c.y + c.height + kTextLayerOffset);
        }
        if (left > right) continue;
        SetChoiceBox(i, left, top, std::max(kBoxRight, right), bottom);
        ++shown;
    }
    state.choiceCount = uint32_t(shown);
    if (shown > 0) {
        state.choiceMode = kChoiceText;
        if (m_wiring.system && m_wiring.system->mouseFollow) StartGlide(state, cursorX, cursorY);
    }
    // Nothing is hovered yet, so this hides a bar left over from earlier.
    Highlight(state);
    return shown;
}

int32_t CSelect::OpenMaskChoices(ScriptState& state) {
    // A loaded game names its mask picture; SltMaskSet has read it otherwise.
    const std::string name(FieldText(state.maskImage));
    // The result can be dropped because HitTestMask answers kNone while the mask is not valid.
    if (name != m_maskName) (void)LoadMask(name);
    ClearMaskColors();
    int32_t active = 0;
    for (int32_t i = 0; i < kMaskChoiceCount; ++i) {
        const MaskChoiceRecord& m = state.maskChoices[i];
        if (!m.active) continue;
        SetMaskColor(i, m.r, m.g, m.b);
        ++active;
    }
    state.maskChoiceCount = uint32_t(active);
    if (active > 0) state.choiceMode = kChoiceMask;
    return active;
}

bool CSelect::Reopen(CScriptData& data) {
    ScriptState& state = data.State();
    if (state.choiceMode == kChoiceText) return OpenChoices(data) > 0;
    if (state.choiceMode == kChoiceMask) {
        const std::string name(FieldText(state.maskImage));
        // Read here regardless of the name already held; OpenMaskChoices then finds the names
        // equal and does not read it a second time.
        if (!LoadMask(name))
            data.ReportError("mask picture \"" + name + "\" of the loaded game missing");
        return OpenMaskChoices(state) > 0;
    }
    return false;
}

void CSelect::Highlight(ScriptState& state) {
    LayerRecord& bar = state.systemLayers[kHighlightEntry];
    if (m_hovered == kNone || state.choiceMode != kChoiceText) {
        bar.shown = 0;
        return;
    }
    int32_t ox, oy;
    Origin(state, ox, oy);
    const Box& b = m_boxes[size_t(m_hovered)];
    bar.shown = 1;
    bar.x = ox + b.left;
    bar.y = oy + b.top;
}

bool CSelect::Hover(ScriptState& state, int32_t cursorX, int32_t cursorY) {
    if (state.choiceMode != kChoiceText) return false;
    // A cursor that has not moved, or has only come to where the keys put it, keeps what the
    // keys selected.
    if (cursorX == m_lastCursorX && cursorY == m_lastCursorY) return false;
    m_lastCursorX = cursorX;
    m_lastCursorY = cursorY;
    // m_warped stays set while the cursor rests on the warp point and is dropped at the first
    // other position, after which the mouse decides again.
    if (m_warped && cursorX == m_warpX && cursorY == m_warpY) return false;
    m_warped = false;
    int32_t ox, oy;
    Origin(state, ox, oy);
    const int32_t hit =
        HitTestChoice(int32_t(int64_t{cursorX} - ox), int32_t(int64_t{cursorY} - oy));
    if (hit == m_hovered) return false;
    // The hit may be kNone: moving off every box clears the selection and hides the bar.
    m_hovered = hit;
    Highlight(state);
    return true;
}

bool CSelect::MoveSelection(ScriptState& state, int32_t step) {
    if (state.choiceMode != kChoiceText || step == 0) return false;
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < kChoiceCount; ++i)
        if (m_shown[size_t(i)]) shown.push_back(i);
    if (shown.empty()) return false;
    // Among the choices shown, so that records left empty are passed over.
    auto at = std::find(shown.begin(), shown.end(), m_hovered);
    int32_t pos;
    if (at == shown.end()) {
        // With nothing hovered, either direction selects the first choice shown.
        pos = 0;
    } else {
        const int32_t n = int32_t(shown.size());
        // Going up adds n - 1 instead of subtracting 1, so the remainder is never negative: with
        // three choices, up from position 0 gives (0 + 2) % 3 = 2, the last. Only the sign of step
        // matters.
        pos = (int32_t(at - shown.begin()) + (step < 0 ? n - 1 : 1)) % n;
    }
    m_hovered = shown[size_t(pos)];
    // A running glide would otherwise pull the cursor away from the chosen box in the next
    // StepGlide.
    m_glide.active = false;
    Highlight(state);
    int32_t ox, oy;
    Origin(state, ox, oy);
    const Box& b = m_boxes[size_t(m_hovered)];
    // Recorded so that Hover recognises the cursor's arrival here and does not take it for a mouse
    // movement.
    m_warped = true;
    m_warpX = ox + b.left + kCursorOffset;
    m_warpY = oy + b.top + kCursorOffset;
    if (m_wiring.warpCursor) m_wiring.warpCursor(m_warpX, m_warpY);
    return true;
}

void CSelect::StartGlide(const ScriptState& state, int32_t fromX, int32_t fromY) {
    int32_t first = kNone;
    for (int32_t i = 0; i < kChoiceCount && first == kNone; ++i)
        if (m_shown[size_t(i)]) first = i;
    if (first == kNone) return;
    int32_t ox, oy;
    Origin(state, ox, oy);
    m_glide.active = true;
    m_glide.start = GetTime();
    m_glide.fromX = fromX;
    m_glide.fromY = fromY;
    m_glide.toX = ox + m_boxes[size_t(first)].left + kCursorOffset;
    m_glide.toY = oy + m_boxes[size_t(first)].top + kCursorOffset;
}

bool CSelect::StepGlide(uint32_t now) {
    if (!m_glide.active) return false;
    // The unsigned difference stays right when the millisecond clock wraps.
    const uint32_t t = now - m_glide.start;
    int32_t x = m_glide.toX, y = m_glide.toY;
    if (t >= kGlideTime) {
        m_glide.active = false;
    } else {
        const int64_t left = kGlideTime - t;
        // Linear, measured back from the target by the time left. From 100 to 300 after 50 ms, 150
        // ms are left: 300 - 200 * 150 / 200 = 150. Once the time is up, the cursor is put exactly
        // on the target and false is answered.
        x = int32_t(m_glide.toX + (int64_t{m_glide.fromX} - m_glide.toX) * left / kGlideTime);
        y = int32_t(m_glide.toY + (int64_t{m_glide.fromY} - m_glide.toY) * left / kGlideTime);
    }
    if (m_wiring.warpCursor) m_wiring.warpCursor(x, y);
    return m_glide.active;
}

int32_t CSelect::Update(ScriptState& state, int32_t keyMove, int32_t cursorX, int32_t cursorY,
                        uint32_t now, bool* changed) {
    // The cursor first (it shows where it was before this frame's key), then the key, then
    // the glide, whose cursor the hover follows from the next frame.
    bool moved = Hover(state, cursorX, cursorY);
    // MoveSelection stands before moved so that || cannot skip the key when the hover has already
    // changed the selection.
    moved = (keyMove != 0 && MoveSelection(state, keyMove)) || moved;
    StepGlide(now);
    if (changed) *changed = moved;
    return m_hovered;
}

std::optional<std::string> CSelect::PickText(ScriptState& state) {
    if (state.choiceMode != kChoiceText || m_hovered == kNone) return std::nullopt;
    // Copied before Close, which resets m_hovered and with it the index of the record.
    std::string label(FieldText(state.choices[m_hovered].label));
    ClearPage(state.pages[state.currentWindow % kWindowCount]);
    Close(state);
    if (m_wiring.windows) {
        m_wiring.windows->ResetReveals();
        m_wiring.windows->RebuildWindows(false, false);
    }
    return label;
}

// The point is used directly as a mask picture position, without the window origin. A miss leaves
// the choices open, and unlike PickText no page is cleared.
std::optional<std::string> CSelect::PickMask(ScriptState& state, int32_t x, int32_t y) {
    if (state.choiceMode != kChoiceMask) return std::nullopt;
    const int32_t hit = HitTestMask(x, y);
    if (hit == kNone) return std::nullopt;
    std::string label(FieldText(state.maskChoices[hit].label));
    Close(state);
    return label;
}

// The boxes, mask colours and mask picture stay as they are; Hover, MoveSelection and the Pick
// methods check the choice mode first, and the Open methods set up their own data again.
void CSelect::Close(ScriptState& state) {
    state.choiceMode = kChoiceNone;
    m_hovered = kNone;
    m_glide.active = false;
    m_lastCursorX = m_lastCursorY = INT32_MIN;
    m_warped = false;
    state.systemLayers[kHighlightEntry].shown = 0;
}

}  // namespace tessaroy
