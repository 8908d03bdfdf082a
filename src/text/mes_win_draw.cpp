// The message-window drawer's reveal, name plates and wait icon.
#include "text/mes_win_draw.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "effects/pixel_ops.h"
#include "effects/surface_ops.h"
#include "platform/clock.h"
#include "script/data_tables.h"
#include "script/system_data.h"

void CopyWithAlpha(CDirectDrawSurface& dst, int32_t dx, int32_t dy, CDirectDrawSurface& src,
                   int32_t sx, int32_t sy, int32_t w, int32_t h) {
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
    if (to.Empty() || to.width < dx + cx + cw || to.height < dy + cy + ch) return;
    for (int32_t row = 0; row < ch; ++row) {
        uint8_t* out = to.Row(dy + cy + row) + dx + cx;
        if (!from.Empty() && from.width >= sx + cx + cw && from.height > sy + cy + row)
            std::memcpy(out, from.Row(sy + cy + row) + sx + cx, static_cast<size_t>(cw));
        else
            std::memset(out, 255, static_cast<size_t>(cw));
    }
}

namespace {

void ClearSurface(CDirectDrawSurface& s) {
    Fill(s, 0, 0, s.Width(), s.Height(), 0, 0, 0);
    s.AlphaPlane().FillAll(0);
}

}  // namespace

CMesWinDraw::CMesWinDraw() {
    SetName("CMesWinDraw::DrawProc");
    SetProc(0, &CMesWinDraw::Frame);
}

int32_t CMesWinDraw::AttachWindow(int32_t window) {
    if (window < 0 || window >= kWindowCount || !m_wiring.state) return 1;
    const WindowRecord& rec = m_wiring.state->windows[window];
    const int32_t w = std::clamp(rec.width, 1, 800), h = std::clamp(rec.height, 1, 600);
    Window& win = m_windows[Index(window)];
    for (CDirectDrawSurface* s : {&win.text, &win.layer}) {
        if (s->HasSurface() && (s->Width() != w || s->Height() != h)) s->Release();
        if (!s->HasSurface()) {
            int32_t r = s->Create(w, h);
            if (r != 0) return r;
        }
        ClearSurface(*s);
    }
    ResetReveal(win.reveal);
    return 0;
}

PageDrawContext CMesWinDraw::DrawContext(int32_t allowRead, bool lineAlreadyRead) const {
    PageDrawContext ctx;
    ctx.renderer = m_wiring.renderer;
    if (m_wiring.system) ctx.settings = TextSettingsFrom(*m_wiring.system);
    ctx.system = m_wiring.system;
    ctx.lineAlreadyRead = lineAlreadyRead && allowRead;
    ctx.drawIcon = m_wiring.drawIcon;
    return ctx;
}

void CMesWinDraw::ShowPage(int32_t window, int32_t first, int32_t allowRead, bool lineAlreadyRead,
                           bool skipping) {
    if (window < 0 || window >= kWindowCount || !m_wiring.state) return;
    Window& win = m_windows[Index(window)];
    if (!win.layer.HasSurface() && AttachWindow(window) != 0) return;
    const MessagePage& page = m_wiring.state->pages[window];
    ClearSurface(win.layer);
    // A page shown from its start replaces what the window showed of the one before.
    if (first <= 0) ClearSurface(win.text);
    DrawPage(win.layer, page, kTextLayerOffset, kTextLayerOffset, allowRead,
             DrawContext(allowRead, lineAlreadyRead));
    DrawNamePlate(window, page);
    const int32_t speed = m_wiring.system ? m_wiring.system->textSpeed : 0;
    m_iconTick = 0;
    StartReveal(win.reveal, page, first, skipping ? 0 : RevealInterval(speed), GetTime());
}

void CMesWinDraw::DrawNamePlate(int32_t window, const MessagePage& page) {
    std::string_view name(page.speakerName, strnlen(page.speakerName, sizeof page.speakerName));
    if (name.empty() || !m_wiring.tables || !m_wiring.namePlates) return;
    auto source = m_wiring.tables->FindNamePlate(name);
    if (!source) return;
    CopyWithAlpha(m_windows[Index(window)].text, 0, 0, *m_wiring.namePlates, source->first,
                  source->second, kPlateWidth, kPlateHeight);
}

void CMesWinDraw::RevealAll(int32_t window) {
    if (window >= 0 && window < kWindowCount) FinishReveal(m_windows[Index(window)].reveal);
}

void CMesWinDraw::ResetReveals() {
    for (Window& w : m_windows) ResetReveal(w.reveal);
    RestoreUnderIcon();
}

bool CMesWinDraw::Waiting(int32_t window) const {
    return window >= 0 && window < kWindowCount && RevealDone(m_windows[Index(window)].reveal);
}

void CMesWinDraw::CopyCell(int32_t window, const RevealCell& cell) {
    Window& win = m_windows[Index(window)];
    CopyWithAlpha(win.text, cell.x, cell.y, win.layer, cell.x, cell.y, cell.width, cell.height);
    if (!m_wiring.screen || !m_wiring.state) return;
    const WindowRecord& rec = m_wiring.state->windows[window];
    // Clip to the text surface: Blt takes the source rectangle as given.
    const int32_t x0 = std::max(0, cell.x), y0 = std::max(0, cell.y);
    const int32_t x1 = std::min(win.text.Width(), cell.x + cell.width);
    const int32_t y1 = std::min(win.text.Height(), cell.y + cell.height);
    if (x0 >= x1 || y0 >= y1) return;
    Blt(*m_wiring.screen, rec.x + x0, rec.y + y0, x1 - x0, y1 - y0, win.text, x0, y0,
        pixel_ops::kBltAlpha);
}

void CMesWinDraw::Frame() {
    if (!m_wiring.state) return;
    if (m_wiring.showingGame && !m_wiring.showingGame()) return;
    const uint32_t now = GetTime();
    for (int32_t w = 0; w < kWindowCount; ++w) {
        Window& win = m_windows[Index(w)];
        if (!win.reveal.active) continue;
        m_toDraw.clear();
        StepReveal(win.reveal, now, m_toDraw);
        for (int32_t i : m_toDraw) CopyCell(w, win.reveal.cells[static_cast<size_t>(i)]);
    }
    DrawWaitIcon();
}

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
    const int32_t w = static_cast<int32_t>(m_wiring.state->currentWindow % kWindowCount);
    RestoreUnderIcon();
    if (!m_wiring.state->waitIcon || !m_wiring.screen || !m_wiring.systemPicture || !Waiting(w))
        return;
    const MessagePage& page = m_wiring.state->pages[w];
    const WindowRecord& rec = m_wiring.state->windows[w];
    const RevealState& reveal = m_windows[Index(w)].reveal;
    if (reveal.count == 0) return;
    const TextCell& last = page.cells[reveal.count - 1];
    m_iconX = last.x + last.width + rec.x + kTextLayerOffset;
    m_iconY = last.y + rec.y + kTextLayerOffset;
    if (!m_iconBack.HasSurface() && m_iconBack.Create(kIconSize, kIconSize) != 0) return;
    // The screen beneath is kept so the next frame's icon does not smear over the last one.
    Fill(m_iconBack, 0, 0, kIconSize, kIconSize, 0, 0, 0);
    Blt(m_iconBack, 0, 0, kIconSize, kIconSize, *m_wiring.screen, m_iconX, m_iconY,
        pixel_ops::kBltOpaque);
    const int32_t frame = static_cast<int32_t>((m_iconTick++ / kIconFrameLength) % 3);
    const int32_t mode =
        m_wiring.systemPicture->HasAlpha() ? pixel_ops::kBltAlpha : pixel_ops::kBltKeyed;
    Blt(*m_wiring.screen, m_iconX, m_iconY, kIconSize, kIconSize, *m_wiring.systemPicture,
        frame * kIconSize, kIconRow, mode);
    m_iconDrawn = true;
}

void CMesWinDraw::BuildFrame(int32_t window) {
    Window& win = m_windows[Index(window)];
    const WindowRecord& rec = m_wiring.state->windows[window];
    const int32_t w = std::clamp(rec.width, 1, 800), h = std::clamp(rec.height, 1, 600);
    if (win.frame.HasSurface() && (win.frame.Width() != w || win.frame.Height() != h))
        win.frame.Release();
    if (!win.frame.HasSurface() && win.frame.Create(w, h) != 0) return;
    const SystemData* sys = m_wiring.system;
    const uint8_t r = sys ? static_cast<uint8_t>(std::clamp(sys->windowRed, 0, 255)) : 0;
    const uint8_t g = sys ? static_cast<uint8_t>(std::clamp(sys->windowGreen, 0, 255)) : 0;
    const uint8_t b = sys ? static_cast<uint8_t>(std::clamp(sys->windowBlue, 0, 255)) : 0;
    const uint8_t a = sys ? static_cast<uint8_t>(std::clamp(sys->windowAlpha, 0, 255)) : 255;
    Fill(win.frame, 0, 0, w, h, 0, 0, 0);
    win.frame.AlphaPlane().FillAll(0);
    Fill(win.frame, 0, 0, 780, 580, r, g, b);
    win.frame.AlphaPlane().FillRect(0, 0, 780, 580, a);
    CDirectDrawSurface* picture = m_wiring.framePicture;
    if (!picture || !picture->HasSurface()) return;
    const int32_t bandY = rec.novel ? 0 : 580;
    const int32_t bandH = rec.novel ? 580 : 180;
    pixel_ops::BltMode mode = picture->HasAlpha() ? pixel_ops::kBltAlpha : pixel_ops::kBltKeyed;
    Blt(win.frame, 0, 0, 800, bandH, *picture, 0, bandY, mode);
    // Where the frame picture is more opaque than the fill (its border), the frame takes its
    // opacity, so the border shows at full strength over a transparent window colour.
    const PlaneView to = win.frame.GetAlphaView();
    const PlaneView from = picture->GetAlphaView();
    if (!picture->HasAlpha() || to.Empty() || from.Empty()) return;
    const int32_t cw = std::min({to.width, from.width, 800});
    const int32_t ch = std::min({to.height, from.height - bandY, bandH});
    for (int32_t y = 0; y < ch; ++y) {
        uint8_t* out = to.Row(y);
        const uint8_t* in = from.Row(bandY + y);
        for (int32_t x = 0; x < cw; ++x) out[x] = std::max(out[x], in[x]);
    }
}

void CMesWinDraw::RebuildWindows(bool textChoiceOpen, bool lineAlreadyRead) {
    if (!m_wiring.state) return;
    RestoreUnderIcon();
    const int32_t allowRead = textChoiceOpen ? 0 : 1;
    for (int32_t w = 0; w < kWindowCount; ++w) {
        Window& win = m_windows[Index(w)];
        if (!win.text.HasSurface()) continue;
        ClearSurface(win.text);
        ResetReveal(win.reveal);
        const MessagePage& page = m_wiring.state->pages[w];
        DrawPage(win.text, page, kTextLayerOffset, kTextLayerOffset, allowRead,
                 DrawContext(allowRead, lineAlreadyRead));
        DrawNamePlate(w, page);
        BuildFrame(w);
    }
}
