// The title screen's opening, menu and menu actions.
#include "screens/game_title.h"

#include "core/app_text.h"
#include "core/error_log.h"
#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "platform/messages.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

namespace tessaroy {

namespace {

// Runs the title screen as a task with a numbered step and a click phase. Each frame EventProc
// either waits on m_link, which the running fade, pause or movie reports to, or goes on: steps 1
// to 11 play the opening, step 12 follows the mouse over the menu. A click or Return in WndProc
// only records the item and sets phase 1. Later frames carry it out: phase 1 starts the fade or
// dialog, phase 2 hands over to the game or a gallery, and End then detaches the effects and
// releases the surfaces.
constexpr CGameTitle::MenuItem kNormalMenu[] = {
    {1, 278, 0}, {2, 330, 30}, {3, 382, 60}, {4, 434, 90}, {5, 486, 120}, {6, 538, 150},
};
constexpr CGameTitle::MenuItem kExtendedMenu[] = {
    {7, 279, 180},  {8, 316, 210},  {9, 353, 240},  {10, 390, 270},
    {11, 427, 300}, {12, 464, 330}, {13, 501, 360}, {14, 538, 390},
};
constexpr int32_t kScreenW = 800, kScreenH = 600;
constexpr uint32_t kFade = 1000, kPause = 1000;

bool IsNewGame(int32_t item) {
    return item == 1 || item == 7 || item == 8 || item == 9;
}
bool IsLoad(int32_t item) {
    return item == 2 || item == 10;
}
bool IsQuit(int32_t item) {
    return item == 6 || item == 14;
}
// 1 pictures, 2 scene recollection, 3 music; 0 for other items.
int32_t GalleryOf(int32_t item) {
    // Both menus give the same numbers: items 3 to 5 and 11 to 13 each become 1 to 3, so item 12
    // gives 2.
    if (item >= 3 && item <= 5) return item - 2;
    if (item >= 11 && item <= 13) return item - 10;
    return 0;
}

}  // namespace

// m_pause takes its pointers from m_ctx, because context has been moved from by then; m_ctx must
// stay declared before m_pause.
CGameTitle::CGameTitle(TitleContext context)
    : m_ctx(std::move(context)), m_pause(m_ctx.tasks, m_ctx.listeners) {
    SetName("CGameTitle::EventProc");
    SetListenerName("CGameTitle");
    SetProc(0, &CGameTitle::EventProc);
}

CGameTitle::~CGameTitle() {
    if (m_running) End();
}

std::pair<const CGameTitle::MenuItem*, int32_t> CGameTitle::Menu() const {
    if (Extended()) return {kExtendedMenu, 8};
    return {kNormalMenu, 6};
}

// The bounds are exclusive on every side: in the normal menu y 278 misses the first button and 279
// hits it. 0 means no button.
int32_t CGameTitle::HitTest(int32_t x, int32_t y) const {
    if (x <= kButtonX || x >= kButtonX + kButtonW) return 0;
    const auto [items, count] = Menu();
    for (int32_t i = 0; i < count; ++i)
        if (y > items[i].y && y < items[i].y + kButtonH) return items[i].item;
    return 0;
}

CDirectDrawSurface* CGameTitle::Screen() const {
    CDirectDrawSurface* s = m_ctx.screen ? m_ctx.screen() : nullptr;
    return s && s->HasSurface() ? s : nullptr;
}

// The old content goes first, even when the load then fails, so a caller that still needs a
// surface has to create it again.
bool CGameTitle::LoadPicture(CDirectDrawSurface& s, const std::string& name) {
    s.Release();
    if (s.Load(name) == 0) return true;
    ErrorLog().Printf("CGameTitle: the picture %s cannot be read", name.c_str());
    return false;
}

// Phase2 also calls this to restart after a failed hand-over, with no End before it, so the task
// may already be in the manager. A step other than 9 or kMenuStep becomes 1.
void CGameTitle::Start(int32_t step) {
    if (m_ctx.listeners) m_ctx.listeners->Register(this, 0);
    SetRemoved(0);
    if (m_ctx.tasks && !m_ctx.tasks->HasTask(this)) m_ctx.tasks->AddTask(this, kPriority);
    Revive();
    m_old.Release();
    m_new.Release();
    m_old.Create(kScreenW, kScreenH);
    m_new.Create(kScreenW, kScreenH);
    LoadPicture(m_picture, "titlemenu001.bmp");
    LoadPicture(m_buttons, "title_parts.bmp");
    m_step = step == 9 || step == kMenuStep ? step : 1;
    m_item = 0;
    m_phase = 0;
    m_waitingCross = 0;
    m_link.SetBusy(0);
    m_link.SetDone(0);
    m_firstEnd = m_ctx.getVar && m_ctx.getVar("g_1st_end") == 1 ? 1 : 0;
    m_secondEnd = m_ctx.getVar && m_ctx.getVar("g_2nd_end") == 1 ? 1 : 0;
    m_running = true;
}

void CGameTitle::End() {
    Kill();
    SetRemoved(1);
    // Nothing the title started may wake it after it has gone.
    m_pause.Kill();
    m_pause.Link().SetTarget(nullptr);
    if (m_ctx.transitions) {
        for (CTransition* t : m_ctx.transitions->All())
            if (t->Link().Target() == &m_link) t->Link().SetTarget(nullptr);
    }
    m_running = false;
    m_link.Notify();
    m_old.Release();
    m_new.Release();
    m_picture.Release();
    m_buttons.Release();
}

// Loads the pictures on demand, so it also works after End has released them, as when a gallery
// fades back to the title.
void CGameTitle::DrawMenuPicture(CDirectDrawSurface& dst) {
    if (!m_picture.HasSurface()) LoadPicture(m_picture, "titlemenu001.bmp");
    if (!m_buttons.HasSurface()) LoadPicture(m_buttons, "title_parts.bmp");
    if (m_picture.HasSurface())
        Blt(dst, 0, 0, kScreenW, kScreenH, m_picture, 0, 0, 0);
    else
        Fill(dst, 0, 0, kScreenW, kScreenH, 0, 0, 0);
    DrawMenu(dst, 0, 0);
}

// From here on EventProc returns early until Done is set on m_link. Clearing Done keeps an earlier
// effect's end from being taken for this one's.
void CGameTitle::Wait(CEffectLink& startedLink) {
    startedLink.SetTarget(&m_link);
    m_link.SetBusy(1);
    m_link.SetDone(0);
}

// The fade draws onto the screen, so its start picture has to be a copy, in m_old. Both m_old and
// the target are passed by address and must stay untouched until the link reports the end. On
// false no fade was started and m_link is unchanged.
bool CGameTitle::CrossTo(CDirectDrawSurface& to, uint32_t t) {
    CDirectDrawSurface* screen = Screen();
    if (!screen || !m_ctx.transitions || !m_old.HasSurface() || !to.HasSurface()) return false;
    Blt(m_old, 0, 0, kScreenW, kScreenH, *screen, 0, 0, 0);
    CCrossTransition& cross = m_ctx.transitions->cross;
    cross.Start(static_cast<int32_t>(t), screen, &m_old, &to, 1);
    cross.SetSkippable(1);
    Wait(cross.Link());
    m_waitingCross = 1;
    return true;
}

void CGameTitle::FadeToBlack() {
    if (m_new.HasSurface()) Fill(m_new, 0, 0, kScreenW, kScreenH, 0, 0, 0);
    if (!CrossTo(m_new, kFade)) {
        // Nothing to fade: the next frame goes straight on.
        m_link.SetBusy(1);
        // Done makes EventProc turn phase 1 into 2; without it Phase1 would run again each frame
        // and, for a load, call openLoad again.
        m_link.SetDone(1);
    }
}

// Redraws every button, so the one lit before falls back to state 0 without being tracked. The
// state picks the column of the sheet: 0 plain, 1 under the mouse, 2 pressed. Item 0 matches no
// button.
void CGameTitle::DrawMenu(CDirectDrawSurface& dst, int32_t item, int32_t state) {
    const auto [items, count] = Menu();
    for (int32_t i = 0; i < count; ++i) {
        const MenuItem& m = items[i];
        const int32_t s = m.item == item ? state : 0;
        // The picture under the button first: the buttons are partly transparent.
        if (m_picture.HasSurface())
            Blt(dst, kButtonX, m.y, kButtonW, kButtonH, m_picture, kButtonX, m.y, 0);
        if (m_buttons.HasSurface())
            Blt(dst, kButtonX, m.y, kButtonW, kButtonH, m_buttons, s * kButtonW, m.sheetY, 2);
    }
}

void CGameTitle::EventProc() {
    if (m_link.Done() == 1) {
        m_link.SetBusy(0);
        m_link.SetDone(0);
        // A skipped cross-fade leads to step 9, while a skipped pause just moves to the next step:
        // skipping the brand logo's fade-in sets 9 where 4 would have followed. m_waitingCross
        // guards the test, because cross.Skipped says nothing about a pause or a movie.
        if (m_phase == 0 && m_waitingCross == 1 && m_ctx.transitions &&
            m_ctx.transitions->cross.Skipped() == 1)
            m_step = 9;
        m_waitingCross = 0;
        if (m_phase == 1) m_phase = 2;
    }
    if (m_link.Busy() == 1) return;
    if (m_phase == 0)
        RunStep();
    else
        AfterClick();
}

// A case sets the next step before it starts an effect, since the effect's end only brings
// EventProc back here. When nothing was started the link stays free and the next frame goes on.
void CGameTitle::RunStep() {
    CDirectDrawSurface* screen = Screen();
    switch (m_step) {
        // Steps 1 and 2 show nothing: without a movie the brand logo's fade starts in the same
        // frame, so the first frame the window shows is already the fade's.
        case 1:
            if (screen && m_old.HasSurface())
                Blt(m_old, 0, 0, kScreenW, kScreenH, *screen, 0, 0, 0);
            m_step = 2;
            [[fallthrough]];
        case 2:
            m_step = 3;
            if (m_ctx.startMovie && m_ctx.startMovie(m_link)) {
                m_link.SetBusy(1);
                m_waitingCross = 0;
                break;
            }
            [[fallthrough]];
        case 3:
        case 6: {
            const bool brand = m_step == 3;
            // A logo that cannot be read is left out with its pause and its white fade.
            if (!LoadPicture(m_new, brand ? Sjis("ブランドロゴ.bmp") : Sjis("KVTロゴ.bmp")) ||
                !CrossTo(m_new, kFade)) {
                // m_new is made anew at screen size, as the load has released or replaced it. Step
                // 3 then goes to 6, and 6 to 9.
                m_new.Release();
                m_new.Create(kScreenW, kScreenH);
                m_step = brand ? 6 : 9;
                break;
            }
            m_step = brand ? 4 : 7;
            break;
        }
        case 4:
        case 7:
            m_step += 1;
            m_pause.Start(kPause);
            m_pause.SetSkippable(1);
            Wait(m_pause.Link());
            m_waitingCross = 0;
            break;
        case 5:
        case 8:
            m_step += 1;
            m_new.Release();
            m_new.Create(kScreenW, kScreenH);
            if (m_new.HasSurface()) Fill(m_new, 0, 0, kScreenW, kScreenH, 255, 255, 255);
            CrossTo(m_new, kFade);
            break;
        case 9:
            m_step = 10;
            m_new.Release();
            if (!LoadPicture(m_new, "titlemenu000.bmp")) {
                m_new.Create(kScreenW, kScreenH);
                if (m_new.HasSurface()) Fill(m_new, 0, 0, kScreenW, kScreenH, 0, 0, 0);
            }
            CrossTo(m_new, kFade);
            break;
        case 10: {
            m_step = 11;
            m_new.Release();
            m_new.Create(kScreenW, kScreenH);
            if (!m_new.HasSurface() || !screen || !m_ctx.transitions) break;
            if (m_picture.HasSurface())
                Blt(m_new, 0, 0, kScreenW, kScreenH, m_picture, 0, 0, 0);
            else
                Fill(m_new, 0, 0, kScreenW, kScreenH, 0, 0, 0);
            DrawMenu(m_new, 0, 0);
            // This masked fade does not go through CrossTo, so the screen is copied and the link
            // set up here. With m_waitingCross at 0 a skip goes on to step 11.
            Blt(m_old, 0, 0, kScreenW, kScreenH, *screen, 0, 0, 0);
            CImageCrossTransition& fade = m_ctx.transitions->imageCross;
            fade.Start(static_cast<int32_t>(kFade), "title_fade_mask.bmp", screen, &m_old, &m_new,
                       1);
            fade.SetSkippable(1);
            Wait(fade.Link());
            m_waitingCross = 0;
            break;
        }
        case 11:
            // A restart with Start(9) passes here as well, so music stopped by Phase2 plays again.
            if (m_ctx.playMusic) m_ctx.playMusic("bgm17.ogg");
            m_step = 12;
            break;
        default:
            MenuFrame();
            break;
    }
}

void CGameTitle::MenuFrame() {
    if (!m_ctx.mousePos) return;
    const auto [x, y] = m_ctx.mousePos();
    const int32_t item = HitTest(x, y);
    if (item == m_item) return;
    if (CDirectDrawSurface* screen = Screen()) DrawMenu(*screen, item, 1);
    m_item = item;
}

void CGameTitle::BackToMenu() {
    m_phase = 0;
    m_step = 12;
    if (CDirectDrawSurface* screen = Screen()) DrawMenu(*screen, m_item, 1);
}

void CGameTitle::AfterClick() {
    if (m_phase == 1)
        Phase1();
    else
        Phase2();
}

void CGameTitle::Phase1() {
    const int32_t item = m_item;
    if (IsNewGame(item)) {
        if (m_ctx.stopMusic) m_ctx.stopMusic();
        FadeToBlack();
    } else if (IsLoad(item)) {
        if (m_ctx.openLoad && m_ctx.openLoad())
            FadeToBlack();
        else
            BackToMenu();
    } else if (GalleryOf(item) != 0) {
        if (m_ctx.startGallery && m_ctx.prepareGallery && m_new.HasSurface() &&
            m_ctx.prepareGallery(GalleryOf(item), m_new)) {
            // Set before the fade, because CrossTo may start nothing and then no Done would come.
            // If the first page cannot be prepared, the gallery opens without a fade. Both ways
            // require startGallery, which Phase2 relies on.
            m_phase = 2;
            CrossTo(m_new, 500);
        } else if (m_ctx.startGallery) {
            m_phase = 2;
        } else {
            ErrorLog().Printf("CGameTitle: gallery %d is not available", GalleryOf(item));
            BackToMenu();
        }
    } else if (IsQuit(item)) {
        // On "yes" the application is ending; the menu stays until it does.
        if (m_ctx.confirmExit) m_ctx.confirmExit();
        BackToMenu();
    } else {
        BackToMenu();
    }
}

// m_item still names the clicked button, because neither MenuFrame nor WndProc changes it while a
// phase is set.
void CGameTitle::Phase2() {
    const int32_t item = m_item;
    const int32_t gallery = GalleryOf(item);
    if (gallery != 0) {
        m_phase = 0;
        if (m_ctx.stopMusic) m_ctx.stopMusic();
        if (m_ctx.startGallery(gallery)) {
            End();
        } else {
            ErrorLog().Printf("CGameTitle: gallery %d cannot be opened", gallery);
            Start(9);
        }
        return;
    }
    const int32_t loaded = IsLoad(item) ? 1 : 0;
    if (m_ctx.setVar) {
        // Item 1 stores 0, and items 7, 8 and 9 store 1, 2 and 3. A load leaves this variable as
        // it is.
        if (!loaded) m_ctx.setVar("g_3rd_play", item == 1 ? 0 : item - 6);
        m_ctx.setVar("g_scene_mode", 0);
        m_ctx.setVar("g_scene_no", 0);
    }
    m_phase = 0;
    if (m_ctx.startGame) {
        m_ctx.startGame(loaded);
        End();
        return;
    }
    // No story runner to hand over to: the title comes back instead of a black screen.
    ErrorLog().Printf("CGameTitle: no game runner to start the game");
    Start(9);
}

// Only the sign of delta counts. With no item lit, either key takes the first; otherwise the ends
// wrap, so in the normal menu down from item 6 gives item 1.
void CGameTitle::SelectByKey(int32_t delta) {
    const auto [items, count] = Menu();
    int32_t index = -1;
    for (int32_t i = 0; i < count; ++i)
        if (items[i].item == m_item) index = i;
    if (delta > 0)
        index = (index < 0 || index == count - 1) ? 0 : index + 1;
    else
        index = index < 0 ? 0 : (index == 0 ? count - 1 : index - 1);
    const MenuItem& m = items[index];
    if (CDirectDrawSurface* screen = Screen()) DrawMenu(*screen, m.item, 1);
    m_item = m.item;
    // Client coordinates: right whatever the window's place or the screen mode.
    if (m_ctx.warpCursor) m_ctx.warpCursor(kButtonX + 20, m.y + 20);
}

int32_t CGameTitle::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
    if (m_link.Busy() == 1) return 0;
    // Only the shown menu takes input: a click during the opening belongs to the fade or pause.
    if (m_step != 12 || m_phase != 0) return 0;
    const bool click = msg == WM_LBUTTONUP || (msg == WM_KEYDOWN && wParam == VK_RETURN);
    if (click) {
        // Return also acts on the button under the pointer, which fits the arrow keys because
        // SelectByKey has moved the pointer there.
        const auto [x, y] = m_ctx.mousePos ? m_ctx.mousePos() : std::pair<int32_t, int32_t>{0, 0};
        const int32_t item = HitTest(x, y);
        CDirectDrawSurface* screen = Screen();
        if (item == 0) {
            if (screen) DrawMenu(*screen, m_item, 1);
            return 0;
        }
        m_item = item;
        m_phase = 1;
        if (m_ctx.playClick) m_ctx.playClick(1);
        if (screen) DrawMenu(*screen, item, 2);
        return 0;
    }
    if (msg == WM_KEYDOWN && (wParam == VK_DOWN || wParam == VK_UP))
        SelectByKey(wParam == VK_DOWN ? 1 : -1);
    return 0;
}

}  // namespace tessaroy
