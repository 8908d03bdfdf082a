// The galleries' shared page, buttons, opening and clicks.
#include "screens/gallery_mode.h"

#include <cstdio>

#include "core/error_log.h"
#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "platform/messages.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

namespace tessaroy {

namespace {

// Runs a paged gallery screen as a task and a window listener. EventProc first steps through the
// opening fades, then follows the pointer, and after a click carries out the action. WndProc
// mostly records a click in m_clicked and m_phase, and a later EventProc pass acts on it through
// Click. Both hold back while m_link is busy with an effect. The derived mode supplies entries,
// slot rectangles, pictures and slot actions through virtual methods. Prepare must have run before
// the opening; Start calls it if needed.
constexpr int32_t kScreenW = 800, kScreenH = 600;
constexpr uint32_t kFade = 500;

struct Button {
    int32_t item;
    int32_t x, y, w, h;                  // where it is drawn
    int32_t hitX0, hitY0, hitX1, hitY1;  // its hit area, end exclusive
    int32_t srcX, srcY, pressedX;        // in the button sheet
};
// A hit area leaves out the first column and row of the drawn button but shares its far edge: back
// is drawn from x 36, 176 wide, and is hit from 37 up to, not including, 212. The pressed picture
// lies one button width to the right in the sheet.
constexpr Button kButtons[] = {
    {CGalleryMode::kBack, 36, 525, 176, 24, 37, 526, 212, 549, 0, 28, 176},
    {CGalleryMode::kPrevious, 412, 40, 36, 14, 413, 41, 448, 54, 0, 0, 36},
    {CGalleryMode::kNext, 704, 40, 36, 14, 705, 41, 740, 54, 0, 14, 36},
};

int32_t BlendOf(const CDirectDrawSurface& s) {
    return s.HasAlpha() ? 2 : 1;
}

}  // namespace

CGalleryMode::CGalleryMode(GalleryContext context, const char* name, int32_t slotsPerPage)
    : m_ctx(std::move(context)), m_slotsPerPage(slotsPerPage) {
    SetName(std::string(name) + "::EventProc");
    SetListenerName(name);
    SetProc(0, &CGalleryMode::EventProc);
}

CGalleryMode::~CGalleryMode() {
    if (m_running) End();
}

// Gives null both without a callback and without pixels, so callers need just one test.
CDirectDrawSurface* CGalleryMode::Screen() const {
    CDirectDrawSurface* s = m_ctx.screen ? m_ctx.screen() : nullptr;
    return s && s->HasSurface() ? s : nullptr;
}

bool CGalleryMode::LoadPicture(CDirectDrawSurface& s, const std::string& name) {
    // The old picture goes first, so a failed load does not leave the previous page's picture in
    // use.
    s.Release();
    if (s.Load(name) == 0) return true;
    ErrorLog().Printf("%s: the picture %s cannot be read", ListenerName().c_str(), name.c_str());
    return false;
}

void CGalleryMode::Prepare(CDirectDrawSurface& firstPage) {
    m_work.Release();
    m_old.Release();
    m_work.Create(kScreenW, kScreenH);
    m_old.Create(kScreenW, kScreenH);
    LoadPicture(m_background, "mode_base.bmp");
    LoadPicture(m_buttons, "cg_botan.bmp");
    m_page = 0;
    m_pageCount = CountPages();
    m_item = 0;
    m_phase = 0;
    m_clicked = 0;
    // The page number must be set by now, since the modes build the sheet's file name from it, and
    // the sheets must be loaded before the page is drawn.
    LoadSheets();
    DrawPage(firstPage);
}

void CGalleryMode::Start() {
    // The work surface doubles as the sign that Prepare has run. End releases it, so a later Start
    // prepares again. The scratch surface only receives a first page that nobody needs here.
    if (!m_work.HasSurface()) {
        CDirectDrawSurface scratch;
        scratch.Create(kScreenW, kScreenH);
        Prepare(scratch);
    }
    if (m_ctx.listeners) m_ctx.listeners->Register(this, 0);
    SetRemoved(0);
    if (m_ctx.tasks && !m_ctx.tasks->HasTask(this)) m_ctx.tasks->AddTask(this, kPriority);
    Revive();
    m_step = 1;
    m_item = 0;
    m_phase = 0;
    m_clicked = 0;
    m_page = 0;
    m_pageCount = CountPages();
    m_link.SetBusy(0);
    m_link.SetDone(0);
    m_running = true;
}

void CGalleryMode::End() {
    Kill();
    SetRemoved(1);
    // A transition may still point at m_link, so it is detached before this object can go away.
    if (m_ctx.transitions)
        for (CTransition* t : m_ctx.transitions->All())
            if (t->Link().Target() == &m_link) t->Link().SetTarget(nullptr);
    m_running = false;
    Released();
    m_link.Notify();
    for (CDirectDrawSurface* s :
         {&m_work, &m_old, &m_background, &m_buttons, &m_sheet, &m_lockedSheet})
        s->Release();
}

// Ties a started effect to m_link. Clearing Done keeps the end of an earlier effect from finishing
// this wait at once.
void CGalleryMode::Wait(CEffectLink& started) {
    started.SetTarget(&m_link);
    m_link.SetBusy(1);
    m_link.SetDone(0);
}

// Returns false when no fade could start. The picture is then copied at once if possible, and
// m_link is not made busy, so the next EventProc pass carries on without waiting.
bool CGalleryMode::CrossTo(CDirectDrawSurface& to) {
    CDirectDrawSurface* screen = Screen();
    if (!screen || !m_ctx.transitions || !m_old.HasSurface() || !to.HasSurface()) {
        if (screen && to.HasSurface()) Blt(*screen, 0, 0, kScreenW, kScreenH, to, 0, 0, 0);
        return false;
    }
    // The fade draws to the screen, so its starting picture has to be a separate copy.
    Blt(m_old, 0, 0, kScreenW, kScreenH, *screen, 0, 0, 0);
    CCrossTransition& cross = m_ctx.transitions->cross;
    cross.Start(static_cast<int32_t>(kFade), screen, &m_old, &to, 1);
    cross.SetSkippable(1);
    Wait(cross.Link());
    return true;
}

// Buttons are tested before slots. A point on an unavailable slot gives 0, the same as empty
// space; an available slot 2 gives 4 + 2 = 6.
int32_t CGalleryMode::HitTest(int32_t x, int32_t y) const {
    for (const Button& b : kButtons)
        if (x >= b.hitX0 && x < b.hitX1 && y >= b.hitY0 && y < b.hitY1) return b.item;
    for (int32_t k = 0; k < m_slotsPerPage; ++k) {
        int32_t sx, sy, sw, sh;
        SlotRect(k, &sx, &sy, &sw, &sh);
        if (x >= sx && x < sx + sw && y >= sy && y < sy + sh)
            return Available(Entry(k)) ? kFirstSlot + k : 0;
    }
    return 0;
}

void CGalleryMode::Highlight(CDirectDrawSurface& dst, int32_t k) {
    int32_t x, y, w, h;
    SlotRect(k, &x, &y, &w, &h);
    TintRect(dst, x, y, w, h, 128, 255, 255, 255);
}

void CGalleryMode::DrawPage(CDirectDrawSurface& dst) {
    if (!dst.HasSurface()) return;
    if (m_background.HasSurface())
        Blt(dst, 0, 0, kScreenW, kScreenH, m_background, 0, 0, 0);
    else
        Fill(dst, 0, 0, kScreenW, kScreenH, 0, 0, 0);
    if (m_buttons.HasSurface())
        for (const Button& b : kButtons) {
            // A button looks pressed only once m_phase and m_clicked are both set, so callers set
            // them before drawing.
            const bool pressed = m_phase >= 1 && m_clicked == b.item;
            Blt(dst, b.x, b.y, b.w, b.h, m_buttons, pressed ? b.pressedX : b.srcX, b.srcY,
                BlendOf(m_buttons));
        }
    // The counter: this page and the page count, over the background's own pixels.
    if (m_background.HasSurface()) Blt(dst, 670, 57, 50, 12, m_background, 670, 57, 0);
    if (m_ctx.drawText) {
        char text[16];
        // Pages count from 0 inside and from 1 on screen: page 0 of 3 prints 01 and, 28 pixels to
        // the right, 03.
        std::snprintf(text, sizeof text, "%02d", static_cast<int>(m_page + 1));
        m_ctx.drawText(dst, 670, 57, text);
        std::snprintf(text, sizeof text, "%02d", static_cast<int>(m_pageCount));
        m_ctx.drawText(dst, 698, 57, text);
    }
    DrawSlots(dst);
}

void CGalleryMode::ShowPage() {
    // Composed off screen and copied in one go, so a half-drawn page never shows.
    DrawPage(m_work);
    if (CDirectDrawSurface* screen = Screen())
        Blt(*screen, 0, 0, kScreenW, kScreenH, m_work, 0, 0, 0);
}

void CGalleryMode::EventProc() {
    // Tested before Busy, so the pass that sees the effect finished also takes the next step.
    if (m_link.Done() == 1) {
        m_link.SetBusy(0);
        m_link.SetDone(0);
    }
    if (m_link.Busy() == 1) return;
    if (m_step < 4) {
        Opening();
    } else if (m_phase == 0) {
        if (!m_ctx.mousePos) return;
        const auto [x, y] = m_ctx.mousePos();
        const int32_t item = HitTest(x, y);
        // The full page is redrawn only when the item under the pointer changes.
        if (item == m_item) return;
        m_item = item;
        ShowPage();
    } else {
        Click();
    }
}

void CGalleryMode::Opening() {
    switch (m_step) {
        case 1:
            m_step = 2;
            break;
        case 2:
            // The step advances before the load, so an unreadable picture skips its fade instead
            // of stalling the opening.
            m_step = 3;
            if (LoadPicture(m_work, "mode_cg000.bmp")) CrossTo(m_work);
            break;
        case 3:
            m_step = 4;
            LoadPicture(m_background, Background());
            // The load in step 2 may have failed and left no surface to draw on.
            if (!m_work.HasSurface()) m_work.Create(kScreenW, kScreenH);
            DrawPage(m_work);
            CrossTo(m_work);
            if (m_ctx.playMusic) m_ctx.playMusic("bgm18.ogg");
            break;
    }
}

int32_t CGalleryMode::WndProc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) {
    if (!m_running || m_step < 4 || m_link.Busy() == 1) return 0;
    // Comes before the phase test because a viewer takes its clicks in phases where the page
    // itself ignores them.
    if (ViewerInput(msg)) return 0;
    if (m_phase != 0) return 0;
    if (msg == WM_LBUTTONUP) {
        if (m_ctx.mousePos) {
            const auto [x, y] = m_ctx.mousePos();
            // Hit-tested again, since the pointer may have moved after the last EventProc pass.
            m_item = HitTest(x, y);
        }
        if (m_item == 0) return 0;
        m_clicked = m_item;
        m_phase = 1;
        if (ClickSounds(m_clicked) && m_ctx.playClick) m_ctx.playClick(1);
        ShowPage();
    } else if (msg == WM_RBUTTONUP) {
        m_clicked = kBack;
        m_phase = 1;
        if (m_ctx.playClick) m_ctx.playClick(2);
    }
    return 0;
}

void CGalleryMode::Click() {
    if (m_clicked == kBack) {
        Back();
        return;
    }
    if (m_clicked == kPrevious || m_clicked == kNext) {
        // At least 1, so the remainder below never divides by zero. With 3 pages, previous from
        // page 0 gives (0 + 3 - 1) % 3 = 2, and next from page 2 gives 0.
        const int32_t pages = m_pageCount > 0 ? m_pageCount : 1;
        m_page = m_clicked == kPrevious ? (m_page + pages - 1) % pages : (m_page + 1) % pages;
        m_phase = 0;
        m_clicked = 0;
        LoadSheets();
        ShowPage();
        return;
    }
    // A mode may already have reset m_clicked to 0. That matches none of the tests above, so its
    // later phases still arrive at SlotPhase.
    if (m_phase == 1)
        ClickSlot(m_clicked - kFirstSlot);
    else
        SlotPhase();
}

// Leaves in two passes: phase 1 starts the fade to the title picture, and phase 2 runs once m_link
// is free again and shuts the gallery down.
void CGalleryMode::Back() {
    if (m_phase == 1) {
        m_phase = 2;
        if (m_ctx.drawTitle && m_work.HasSurface()) {
            m_ctx.drawTitle(m_work);
            CrossTo(m_work);
        }
        if (m_ctx.stopMusic) m_ctx.stopMusic();
        return;
    }
    // Lets the mode stop its own sound before the title music starts. End calls Released again, so
    // an override must tolerate a second call.
    Released();
    if (m_ctx.playMusic) m_ctx.playMusic("bgm17.ogg");
    End();
    if (m_ctx.backToTitle) m_ctx.backToTitle();
}

}  // namespace tessaroy
