// The message-window drawer's reveal, name plates, wait icon and window parts.
#include "text/mes_win_draw.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>

#include "effects/pixel_ops.h"
#include "effects/surface_ops.h"
#include "platform/clock.h"
#include "script/data_tables.h"
#include "script/picture_pool.h"
#include "script/scene_composer.h"
#include "script/system_data.h"

namespace tessaroy {

namespace {

// Positions from saved records are held here before anything is added to them.
constexpr int32_t kPositionLimit = 100000;
// With both sides held to 100000, adding a few positions and sizes stays far from the limits of 32
// bits.
int32_t Held(int32_t v) {
    return std::clamp(v, -kPositionLimit, kPositionLimit);
}

}  // namespace

// Replaces colour and opacity in the target without blending, so a copied part can later be
// blended onto the screen just as its source would be.
void CopyWithAlpha(CDirectDrawSurface& dst, int32_t dx, int32_t dy, CDirectDrawSurface& src,
                   int32_t sx, int32_t sy, int32_t w, int32_t h) {
    // x0 to x1 and y0 to y1 are offsets within the rectangle, cut to both surfaces. With dx -5 and
    // sx 0, x0 is 5, so the copy starts at target column 0 and source column 5. The sums are
    // 64-bit so that extreme positions cannot overflow.
    int64_t x0 = std::max<int64_t>({int64_t{0}, -int64_t{dx}, -int64_t{sx}});
    int64_t y0 = std::max<int64_t>({int64_t{0}, -int64_t{dy}, -int64_t{sy}});
    int64_t x1 =
        std::min<int64_t>({int64_t{w}, int64_t{dst.Width()} - dx, int64_t{src.Width()} - sx});
    int64_t y1 =
        std::min<int64_t>({int64_t{h}, int64_t{dst.Height()} - dy, int64_t{src.Height()} - sy});
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t cx = static_cast<int32_t>(x0), cy = static_cast<int32_t>(y0);
    const int32_t cw = static_cast<int32_t>(x1 - x0), ch = static_cast<int32_t>(y1 - y0);
    Blt(dst, dx + cx, dy + cy, cw, ch, src, sx + cx, sy + cy, pixel_ops::kBltOpaque);
    const PlaneView from = src.GetAlphaView();
    const PlaneView to = dst.GetAlphaView();
    // A target without a large enough alpha plane receives the colours only.
    if (to.Empty() || to.width < dx + cx + cw || to.height < dy + cy + ch) return;
    for (int32_t row = 0; row < ch; ++row) {
        uint8_t* out = to.Row(dy + cy + row) + dx + cx;
        // Where the source has no opacity for a row, that row is made fully opaque.
        if (!from.Empty() && from.width >= sx + cx + cw && from.height > sy + cy + row)
            std::memcpy(out, from.Row(sy + cy + row) + sx + cx, static_cast<size_t>(cw));
        else
            std::memset(out, 255, static_cast<size_t>(cw));
    }
}

namespace {

// Colour and opacity are cleared together, which leaves the surface wholly transparent.
void ClearSurface(CDirectDrawSurface& s) {
    Fill(s, 0, 0, s.Width(), s.Height(), 0, 0, 0);
    s.AlphaPlane().FillAll(0);
}

}  // namespace

// The order holds entry numbers, highest priority first, and DrawWindowParts paints in that order,
// so low values end up in front: priorities 10, 30 and -1 give entries 1, 0, 2. Numbering afresh
// before a stable sort makes equal priorities follow their entry numbers, whatever the order was
// before.
void SortWindowLayers(ScriptState& state) {
    std::iota(std::begin(state.systemOrder), std::end(state.systemOrder), 0u);
    std::stable_sort(std::begin(state.systemOrder), std::end(state.systemOrder),
                     [&](uint32_t a, uint32_t b) {
                         return state.systemLayers[a].priority > state.systemLayers[b].priority;
                     });
}

void CreateWindowLayers(ScriptState& state, CSceneComposer& composer, const SystemData* system) {
    // Options are held to 0 to 255 before the cast, which would otherwise wrap 256 to 0.
    auto channel = [&](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    const uint8_t r = system ? channel(system->windowRed) : 0;
    const uint8_t g = system ? channel(system->windowGreen) : 0;
    const uint8_t b = system ? channel(system->windowBlue) : 0;
    for (int32_t w = 0; w < kWindowCount; ++w) {
        const WindowRecord& rec = state.windows[w];
        // Each window has two entries, its frame and its text, which are filled alike but for
        // colour and position.
        for (int32_t entry : {kFrameEntry + w, kTextEntry + w}) {
            LayerRecord& layer = state.systemLayers[entry];
            const bool frame = entry == kFrameEntry + w;
            // The text starts out clear; the frame is rebuilt from the options before it shows.
            composer.ColourLayer(layer, kWindowPictureWidth, kWindowPictureHeight, frame ? r : 0,
                                 frame ? g : 0, frame ? b : 0, frame ? 255 : 0);
            layer.x = Held(frame ? rec.x : rec.textX);
            layer.y = Held(frame ? rec.y : rec.textY);
            // The record may ask for more than the picture made above, so the size is cut to it.
            layer.width = std::clamp(rec.width, 0, kWindowPictureWidth);
            layer.height = std::clamp(rec.height, 0, kWindowPictureHeight);
            // At first only the text of window 0 is shown; all frames and the other texts start
            // hidden.
            layer.shown = !frame && w == 0 ? 1 : 0;
        }
    }
    LayerRecord& bar = state.systemLayers[kHighlightEntry];
    composer.ColourLayer(bar, kHighlightWidth, kHighlightHeight, 0, 128, 255, 128);
    // In front of every window whatever WinSetPry gives them (0 to 2551).
    bar.priority = -1;
    // Must follow the priority set above, or the bar would be sorted by its old value.
    SortWindowLayers(state);
}

CMesWinDraw::CMesWinDraw() {
    SetName("CMesWinDraw::DrawProc");
    SetProc(0, &CMesWinDraw::Frame);
}

// The one gate to a layer's picture: a missing state or pool, a number out of range, an absent
// layer and an empty surface all answer null. A result that is not null therefore also proves that
// m_wiring.state is set, which several callers rely on.
CDirectDrawSurface* CMesWinDraw::EntrySurface(int32_t entry) const {
    if (!m_wiring.state || !m_wiring.pool || entry < 0 || entry >= kSystemLayerCount)
        return nullptr;
    const LayerRecord& layer = m_wiring.state->systemLayers[entry];
    if (!layer.present) return nullptr;
    CDirectDrawSurface* s = m_wiring.pool->Surface(layer.slot);
    return s && s->HasSurface() ? s : nullptr;
}

CDirectDrawSurface* CMesWinDraw::TextSurface(int32_t window) const {
    return window < 0 || window >= kWindowCount ? nullptr : EntrySurface(kTextEntry + window);
}

CDirectDrawSurface* CMesWinDraw::FrameSurface(int32_t window) const {
    return window < 0 || window >= kWindowCount ? nullptr : EntrySurface(kFrameEntry + window);
}

// Bad input gives the origin (0, 0).
void CMesWinDraw::TextOrigin(int32_t window, int32_t& x, int32_t& y) const {
    x = y = 0;
    if (!m_wiring.state || window < 0 || window >= kWindowCount) return;
    // The text shows where its entry is drawn, which MesPos may have moved off the window.
    const LayerRecord& entry = m_wiring.state->systemLayers[kTextEntry + window];
    x = Held(entry.x);
    y = Held(entry.y);
}

// The visible part of the text surface, in its own coordinates, with ox and oy as its place on the
// screen. For an 800 wide entry and screen, ox = -10 gives columns 10 to 800 and ox = 50 gives 0
// to 750.
CMesWinDraw::ScreenPart CMesWinDraw::ShownPart(int32_t window) const {
    ScreenPart p;
    CDirectDrawSurface* text = TextSurface(window);
    if (!text) return p;
    TextOrigin(window, p.ox, p.oy);
    const LayerRecord& entry = m_wiring.state->systemLayers[kTextEntry + window];
    // As the window parts draw the entry: its own size from its place, within the screen.
    int64_t x1 = std::min<int64_t>(text->Width(), std::max(0, entry.width));
    int64_t y1 = std::min<int64_t>(text->Height(), std::max(0, entry.height));
    if (m_wiring.screen) {
        x1 = std::min<int64_t>(x1, int64_t{m_wiring.screen->Width()} - p.ox);
        y1 = std::min<int64_t>(y1, int64_t{m_wiring.screen->Height()} - p.oy);
    }
    p.x0 = std::max(0, -p.ox);
    p.y0 = std::max(0, -p.oy);
    // An entry wholly off the screen ends with x1 equal to x0, so the part is empty and not
    // negative.
    p.x1 = static_cast<int32_t>(std::max<int64_t>(x1, p.x0));
    p.y1 = static_cast<int32_t>(std::max<int64_t>(y1, p.y0));
    return p;
}

// Each window has a hidden layer with the complete page and a text surface with only what has
// appeared so far. This makes the two equal in size and clears both. It answers 0 when done, 1
// without a text surface, or the error of Create.
int32_t CMesWinDraw::AttachWindow(int32_t window) {
    CDirectDrawSurface* text = TextSurface(window);
    if (!text) return 1;
    CDirectDrawSurface& layer = m_windows[Index(window)].layer;
    if (layer.HasSurface() && (layer.Width() != text->Width() || layer.Height() != text->Height()))
        layer.Release();
    if (!layer.HasSurface()) {
        const int32_t r = layer.Create(text->Width(), text->Height());
        if (r != 0) return r;
    }
    layer.SetHasAlpha(1);
    text->SetHasAlpha(1);
    ClearSurface(layer);
    ClearSurface(*text);
    // The reveal belonged to the page just wiped, so it must not go on copying from the cleared
    // layer.
    ResetReveal(m_windows[Index(window)].reveal);
    return 0;
}

PageDrawContext CMesWinDraw::DrawContext(int32_t allowRead, bool lineAlreadyRead) const {
    PageDrawContext ctx;
    ctx.renderer = m_wiring.renderer;
    if (m_wiring.system) ctx.settings = TextSettingsFrom(*m_wiring.system);
    ctx.system = m_wiring.system;
    // The read style needs both: a line read before and a caller that allows it. RebuildWindows
    // forbids it while a text choice is open.
    ctx.lineAlreadyRead = lineAlreadyRead && allowRead;
    ctx.drawIcon = m_wiring.drawIcon;
    return ctx;
}

// Draws the whole page onto the hidden layer, starts the reveal, and then copies to the text
// surface only what counts as shown already. The remaining cells follow from Frame.
void CMesWinDraw::ShowPage(int32_t window, int32_t first, int32_t allowRead, bool lineAlreadyRead,
                           bool skipping) {
    CDirectDrawSurface* text = TextSurface(window);
    if (!text) return;
    Window& win = m_windows[Index(window)];
    // The hidden layer is made on first use and made again when the text surface has changed size.
    if ((!win.layer.HasSurface() || win.layer.Width() != text->Width() ||
         win.layer.Height() != text->Height()) &&
        AttachWindow(window) != 0)
        return;
    // The old icon goes first, while the pixels saved beneath it still match the screen.
    RestoreUnderIcon();
    const MessagePage& page = m_wiring.state->pages[window];
    ClearSurface(win.layer);
    DrawPage(win.layer, page, kTextLayerOffset, kTextLayerOffset, allowRead,
             DrawContext(allowRead, lineAlreadyRead));
    // Comes after the text because the plate replaces the pixels it covers, opacity included.
    DrawNamePlate(win.layer, page);
    const int32_t speed = m_wiring.system ? m_wiring.system->textSpeed : 0;
    m_iconTick = 0;
    // Skipping passes an interval of 0 in place of the one from the text speed.
    StartReveal(win.reveal, page, first, skipping ? 0 : RevealInterval(speed), GetTime(),
                text->Width(), text->Height(), ShownPart(window).x0);
    // The plate is not a cell of the page, so its area is handed to the reveal separately, before
    // the owners are read below.
    ShowAtOnce(win.reveal, 0, 0, kPlateWidth, kPlateHeight);
    // What the window shows now: the part already revealed (with whatever the new cells' ink
    // spills into it) and nothing where cells are still to appear, which the reveal then
    // composes onto the screen once each.
    ClearSurface(*text);
    // Read back from the reveal, which is what the owners are compared with, and not from the
    // argument.
    const int32_t shownBefore = win.reveal.first;
    // Works by pixel owner, not by cell rectangle, since the ink of neighbouring cells can
    // overlap. If 12 cells were shown before, pixels with an owner below 12 are copied and the
    // others stay clear.
    ForEachOwnedRun(
        win.reveal, 0, 0, text->Width(), text->Height(),
        [shownBefore](int16_t owner) { return owner < shownBefore; },
        [&](int32_t y, int32_t x0, int32_t x1) {
            CopyWithAlpha(*text, x0, y, win.layer, x0, y, x1 - x0, 1);
        });
}

void CMesWinDraw::DrawNamePlate(CDirectDrawSurface& target, const MessagePage& page) const {
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    std::string_view name(page.speakerName, strnlen(page.speakerName, sizeof page.speakerName));
    if (name.empty() || !m_wiring.tables || !m_wiring.namePlates) return;
    auto source = m_wiring.tables->FindNamePlate(name);
    if (!source) return;
    CopyWithAlpha(target, 0, 0, *m_wiring.namePlates, source->first, source->second, kPlateWidth,
                  kPlateHeight);
}

// Changes only the reveal's state; the copying stays with Frame.
void CMesWinDraw::RevealAll(int32_t window) {
    if (window >= 0 && window < kWindowCount) FinishReveal(m_windows[Index(window)].reveal);
}

// The icon marks a finished reveal, so it is taken off the screen along with them.
void CMesWinDraw::ResetReveals() {
    for (Window& w : m_windows) ResetReveal(w.reveal);
    RestoreUnderIcon();
}

bool CMesWinDraw::Waiting(int32_t window) const {
    return window >= 0 && window < kWindowCount && RevealDone(m_windows[Index(window)].reveal);
}

// Not the opposite of Waiting: it is also false while the window has no active reveal.
bool CMesWinDraw::Revealing(int32_t window) const {
    if (window < 0 || window >= kWindowCount) return false;
    const RevealState& r = m_windows[Index(window)].reveal;
    return r.active && !RevealDone(r);
}

// Brings one cell from the hidden layer to the text surface and, where it is visible, straight
// onto the screen.
void CMesWinDraw::CopyCell(int32_t window, int32_t index) {
    Window& win = m_windows[Index(window)];
    CDirectDrawSurface* text = TextSurface(window);
    // The owners were worked out for the size the reveal started with, so a surface of another
    // size is left alone.
    if (!text || text->Width() != win.reveal.width || text->Height() != win.reveal.height) return;
    const RevealCell& cell = win.reveal.cells[static_cast<size_t>(index)];
    // The screen shows what the window parts show of the text surface, composed in the same
    // row groups: nothing while the script hides them.
    CDirectDrawSurface* screen = m_wiring.state->windowDisplay ? m_wiring.screen : nullptr;
    const ScreenPart part = ShownPart(window);
    // Only the pixels this cell owns are taken. Soft edges are blended onto the screen, and a
    // pixel shared by two cells would come out too strong if it were blended twice.
    ForEachOwnedRun(
        win.reveal, cell.x, cell.y, cell.width, cell.height,
        [index](int16_t owner) { return owner == index; },
        [&](int32_t y, int32_t x0, int32_t x1) {
            // The text surface is updated even while the windows are hidden or the row is off the
            // screen, so a later full draw shows the cell.
            CopyWithAlpha(*text, x0, y, win.layer, x0, y, x1 - x0, 1);
            if (!screen || y < part.y0 || y >= part.y1) return;
            // A run from column 90 to 120 with a visible part ending at 100 is drawn from 90 to
            // 100.
            const int32_t from = std::max(x0, part.x0), to = std::min(x1, part.x1);
            if (from < to)
                Blt(*screen, part.ox + from, part.oy + y, to - from, 1, *text, from, y,
                    pixel_ops::kBltAlpha);
        });
}

void CMesWinDraw::Frame() {
    if (!m_wiring.state) return;
    // Without the callback the game counts as showing. Otherwise nothing is drawn and no reveal is
    // stepped in this call.
    if (m_wiring.showingGame && !m_wiring.showingGame()) return;
    const uint32_t now = GetTime();
    for (int32_t w = 0; w < kWindowCount; ++w) {
        Window& win = m_windows[Index(w)];
        if (!win.reveal.active) continue;
        // The list is shared by the windows, so it is emptied for each; otherwise one window's
        // cells would be copied in the next.
        m_toDraw.clear();
        StepReveal(win.reveal, now, m_toDraw);
        for (int32_t i : m_toDraw) CopyCell(w, i);
    }
    DrawWaitIcon();
}

// m_iconBack is meaningful only while m_iconDrawn is set. Clearing the flag makes a second call do
// nothing, so callers may call it at any time.
void CMesWinDraw::RestoreUnderIcon() {
    if (!m_iconDrawn || !m_wiring.screen) {
        m_iconDrawn = false;
        return;
    }
    Blt(*m_wiring.screen, m_iconX, m_iconY, kIconSize, kIconSize, m_iconBack, 0, 0,
        pixel_ops::kBltOpaque);
    m_iconDrawn = false;
}

void CMesWinDraw::DrawWaitIcon() {
    // The remainder turns any stored number into a valid window index.
    const int32_t w = static_cast<int32_t>(m_wiring.state->currentWindow % kWindowCount);
    // Comes before the tests, so the icon also vanishes in the frame in which a condition stops
    // holding, and the saved background does not contain the icon itself.
    RestoreUnderIcon();
    if (!m_wiring.state->waitIcon || !m_wiring.screen || !m_wiring.systemPicture || !Waiting(w))
        return;
    const MessagePage& page = m_wiring.state->pages[w];
    const RevealState& reveal = m_windows[Index(w)].reveal;
    // An empty page has no last cell, and the index below would be -1.
    if (reveal.count == 0) return;
    const TextCell& last = page.cells[reveal.count - 1];
    int32_t ox = 0, oy = 0;
    TextOrigin(w, ox, oy);
    // Cells are bounded by the layout and the origin by the store, so these sums stay small.
    m_iconX = Held(last.x) + last.width + ox + kTextLayerOffset;
    m_iconY = Held(last.y) + oy + kTextLayerOffset;
    if (!m_iconBack.HasSurface() && m_iconBack.Create(kIconSize, kIconSize) != 0) return;
    // The screen beneath is kept so the next frame's icon does not smear over the last one.
    Fill(m_iconBack, 0, 0, kIconSize, kIconSize, 0, 0, 0);
    Blt(m_iconBack, 0, 0, kIconSize, kIconSize, *m_wiring.screen, m_iconX, m_iconY,
        pixel_ops::kBltOpaque);
    // The picture changes after every kIconFrameLength drawn icons and runs 0, 1, 2, 0. ShowPage
    // resets the tick, so each page starts with the first picture.
    const int32_t frame = static_cast<int32_t>((m_iconTick++ / kIconFrameLength) % 3);
    const int32_t mode =
        m_wiring.systemPicture->HasAlpha() ? pixel_ops::kBltAlpha : pixel_ops::kBltKeyed;
    Blt(*m_wiring.screen, m_iconX, m_iconY, kIconSize, kIconSize, *m_wiring.systemPicture,
        frame * kIconSize, kIconRow, mode);
    m_iconDrawn = true;
}

// Builds the frame in three steps: a flat area in the window colour, the matching band of the
// frame picture over it, and then the higher opacity of the two.
void CMesWinDraw::BuildFrame(int32_t window) {
    // A window showing a picture of its own (WinImage) keeps it.
    const LayerRecord& entry = m_wiring.state->systemLayers[kFrameEntry + window];
    if (entry.name[0] != 0) return;
    CDirectDrawSurface* frame = FrameSurface(window);
    if (!frame) return;
    const WindowRecord& rec = m_wiring.state->windows[window];
    const SystemData* sys = m_wiring.system;
    auto channel = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    const uint8_t r = sys ? channel(sys->windowRed) : 0;
    const uint8_t g = sys ? channel(sys->windowGreen) : 0;
    const uint8_t b = sys ? channel(sys->windowBlue) : 0;
    // Without settings the frame is opaque black.
    const uint8_t a = sys ? channel(sys->windowAlpha) : 255;
    frame->SetHasAlpha(1);
    ClearSurface(*frame);
    Fill(*frame, 0, 0, 780, 580, r, g, b);
    // The opacity is written apart from the colour; what lies beyond 780 by 580 stays transparent
    // from the clearing above.
    frame->AlphaPlane().FillRect(0, 0, 780, 580, a);
    CDirectDrawSurface* picture = m_wiring.framePicture;
    if (!picture || !picture->HasSurface()) return;
    // The frame picture holds two frames one above the other: rows 0 to 579 for a novel window and
    // the 180 rows from 580 for the other kind.
    const int32_t bandY = rec.novel ? 0 : 580;
    const int32_t bandH = rec.novel ? 580 : 180;
    pixel_ops::BltMode mode = picture->HasAlpha() ? pixel_ops::kBltAlpha : pixel_ops::kBltKeyed;
    Blt(*frame, 0, 0, 800, bandH, *picture, 0, bandY, mode);
    // Where the frame picture is more opaque than the fill (its border), the frame takes its
    // opacity, so the border shows at full strength over a transparent window colour.
    const PlaneView to = frame->GetAlphaView();
    const PlaneView from = picture->GetAlphaView();
    if (!picture->HasAlpha() || to.Empty() || from.Empty()) return;
    const int32_t cw = std::min({to.width, from.width, 800});
    // A picture that ends above the band gives a negative count and the loop does not run; one 600
    // rows high gives 20 rows for the lower band.
    const int32_t ch = std::min({to.height, from.height - bandY, bandH});
    for (int32_t y = 0; y < ch; ++y) {
        uint8_t* out = to.Row(y);
        const uint8_t* in = from.Row(bandY + y);
        // With a window opacity of 100, a border pixel of 255 stays 255 and an empty pixel of 0
        // becomes 100.
        for (int32_t x = 0; x < cw; ++x) out[x] = std::max(out[x], in[x]);
    }
}

// Redraws every window from its stored page, with the whole text at once and no gradual reveal.
// The pages are drawn straight onto the text surfaces, not through the hidden layers.
void CMesWinDraw::RebuildWindows(bool textChoiceOpen, bool lineAlreadyRead) {
    if (!m_wiring.state) return;
    RestoreUnderIcon();
    const int32_t allowRead = textChoiceOpen ? 0 : 1;
    for (int32_t w = 0; w < kWindowCount; ++w) {
        CDirectDrawSurface* text = TextSurface(w);
        if (!text) continue;
        text->SetHasAlpha(1);
        ClearSurface(*text);
        // An old reveal would go on copying cells from a hidden layer that this redraw has not
        // touched.
        ResetReveal(m_windows[Index(w)].reveal);
        const MessagePage& page = m_wiring.state->pages[w];
        DrawPage(*text, page, kTextLayerOffset, kTextLayerOffset, allowRead,
                 DrawContext(allowRead, lineAlreadyRead));
        DrawNamePlate(*text, page);
        BuildFrame(w);
    }
    if (CDirectDrawSurface* bar = EntrySurface(kHighlightEntry)) {
        bar->SetHasAlpha(1);
        // The same half opacity that CreateWindowLayers gives the bar.
        bar->AlphaPlane().FillAll(128);
    }
}

// Paints the entries from back to front, so systemOrder must have been sorted since the last
// change of a priority.
void CMesWinDraw::DrawWindowParts(CDirectDrawSurface& target) const {
    if (!m_wiring.state || !m_wiring.state->windowDisplay) return;
    const ScriptState& s = *m_wiring.state;
    // This option hides only the frames; the text and the highlight bar are drawn without them.
    // Missing settings count as shown.
    const bool framesOn = !m_wiring.system || m_wiring.system->windowShown;
    for (uint32_t index : s.systemOrder) {
        // The order is stored data, so each number is checked before it is used as an index.
        if (index >= uint32_t(kSystemLayerCount)) continue;
        const int32_t entry = static_cast<int32_t>(index);
        const LayerRecord& layer = s.systemLayers[entry];
        if (!layer.shown || !layer.present) continue;
        if (entry >= kFrameEntry && entry < kFrameEntry + kWindowCount && !framesOn) continue;
        CDirectDrawSurface* picture = EntrySurface(entry);
        if (!picture) continue;
        const bool bar = entry == kHighlightEntry;
        // The bar has a fixed size, whatever its layer record says.
        const int32_t w = bar ? kHighlightWidth : layer.width;
        const int32_t h = bar ? kHighlightHeight : layer.height;
        // Larger stored modes are taken as kBlendAlpha. A picture without an alpha plane cannot be
        // blended that way and is drawn keyed instead.
        const uint32_t mode = std::min<uint32_t>(layer.blendMode, kBlendAlpha);
        Blt(target, Held(layer.x), Held(layer.y), w, h, *picture, 0, 0,
            mode == kBlendAlpha && !picture->HasAlpha() ? int32_t(kBlendKeyed) : int32_t(mode));
    }
}

}  // namespace tessaroy
