// The title screen: the opening (movie, the two logos with their pauses, the title picture and
// its menu), the title music, and the menu through which the player starts or loads a game,
// opens a gallery or quits. Everything it needs from the application comes through
// TitleContext, so that tests can drive it on a virtual clock with scripted input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "effects/effect_link.h"
#include "gfx/direct_draw_surface.h"
#include "screens/pause_task.h"
#include "task/task.h"

namespace tessaroy {

class CTaskManager;
class CListenerList;
class CTransitions;

struct TitleContext {
    CTaskManager* tasks = nullptr;
    CListenerList* listeners = nullptr;
    CTransitions* transitions = nullptr;
    // The picture on screen (the back buffer).
    std::function<CDirectDrawSurface*()> screen;
    // Starts the opening movie with the waiter's link waiting on it; false when no movie plays
    // (skipped by the settings, no file, or it could not start).
    std::function<bool(CEffectLink& waiter)> startMovie;
    // The story variables ("g_1st_end", "g_3rd_play", ...); -1 for an unknown name.
    std::function<int32_t(const std::string& name)> getVar;
    std::function<void(const std::string& name, int32_t value)> setVar;
    std::function<void(const std::string& name)> playMusic;  // left alone when already playing
    std::function<void()> stopMusic;
    std::function<void(int32_t which)> playClick;
    // Cursor in client pixels, and placing it there.
    std::function<std::pair<int32_t, int32_t>()> mousePos;
    std::function<void(int32_t x, int32_t y)> warpCursor;
    // The load dialog; true when a game was loaded.
    std::function<bool()> openLoad;
    // The quit confirmation; 1 when the program is ending.
    std::function<int32_t()> confirmExit;
    // Hands over to the story: `loaded` 0 for a new game (the script "main.txt" from its
    // start), 1 for a game just loaded. Absent while no game runner exists: the title stays.
    std::function<void(int32_t loaded)> startGame;
    // Gallery 1 (pictures), 2 (scene recollection) or 3 (music): its first page drawn into
    // `firstPage` for the title's fade, then the gallery started; false when it cannot.
    std::function<bool(int32_t gallery, CDirectDrawSurface& firstPage)> prepareGallery;
    std::function<bool(int32_t gallery)> startGallery;
};

class CGameTitle : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;
    static constexpr int32_t kButtonX = 585;
    static constexpr int32_t kButtonW = 190;
    static constexpr int32_t kButtonH = 30;

    struct MenuItem {
        int32_t item;    // 1..14
        int32_t y;       // drawn at
        int32_t sheetY;  // row in the button sheet
    };

    explicit CGameTitle(TitleContext context);
    ~CGameTitle() override;

    // The step of the running menu: a gallery that ends has faded back to it already.
    static constexpr int32_t kMenuStep = 12;

    // From the first step of the opening, straight from the title picture (step 9) when
    // returning from a story to the menu, or at the running menu (kMenuStep) after a gallery.
    void Start(int32_t step = 1);
    // The title picture with its menu, as the menu shows it (a gallery fades back to it).
    void DrawMenuPicture(CDirectDrawSurface& dst);
    void End();
    // Signalled when the title ends.
    CEffectLink& Link() { return m_link; }

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    int32_t Step() const { return m_step; }
    int32_t HoveredItem() const { return m_item; }
    int32_t ClickPhase() const { return m_phase; }
    bool Running() const { return m_running; }
    bool Extended() const { return m_firstEnd == 1 && m_secondEnd == 1; }
    // The shown menu's item under a client point, 0 for none.
    int32_t HitTest(int32_t x, int32_t y) const;
    // The shown menu: six or eight items.
    std::pair<const MenuItem*, int32_t> Menu() const;

private:
    void EventProc();
    void RunStep();
    void MenuFrame();
    void AfterClick();
    void Phase1();
    void Phase2();
    void BackToMenu();
    // Cross-fade from the screen to `to` (the old screen copied first); false without surfaces.
    bool CrossTo(CDirectDrawSurface& to, uint32_t t);
    void FadeToBlack();
    void Wait(CEffectLink& startedLink);
    // The menu with `item` in `state` and every other button in state 0, drawn on `dst`.
    void DrawMenu(CDirectDrawSurface& dst, int32_t item, int32_t state);
    bool LoadPicture(CDirectDrawSurface& s, const std::string& name);
    CDirectDrawSurface* Screen() const;
    void SelectByKey(int32_t delta);

    TitleContext m_ctx;
    CPauseTask m_pause;
    CEffectLink m_link;
    int32_t m_step = 1;
    int32_t m_item = 0;
    int32_t m_phase = 0;
    int32_t m_firstEnd = 0;
    int32_t m_secondEnd = 0;
    // 1 while the last thing the title waits for is a cross-fade it started, so that only a
    // skip of that fade (and not a stale flag of an earlier one) jumps ahead.
    int32_t m_waitingCross = 0;
    bool m_running = false;
    CDirectDrawSurface m_old, m_new, m_picture, m_buttons;
};

}  // namespace tessaroy
