// The main game task: it plays the story. Once a frame its logic decides whether the script may
// go on and runs statements until one asks for a pause (a page to read, a choice, a transition,
// a movie, a timed wait); it turns the player's clicks, keys, wheel and menus into advances and
// system commands (save, load, options, backlog, skip, auto, hiding the windows, the title); and
// its drawing brings the scene and the window parts to the screen. It owns the scene composer
// and the message-window drawer, and reaches everything else through GameMainContext.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "effects/effect_link.h"
#include "gfx/direct_draw_surface.h"
#include "script/command_presenters.h"
#include "script/scene_composer.h"
#include "task/task.h"
#include "text/mes_win_draw.h"

namespace tessaroy {

class CArchive;
class CListenerList;
class CScriptData;
class CScriptSoundChannels;
class CTaskManager;
class CTextDraw;
class CTransitions;
class CWeatherLayers;

// The player's dialogs, opened by the system commands. Each may be absent (the command then
// does nothing); the save/load dialog, the option dialog and the backlog fill them.
struct GameControls {
    // 1 save, 2 load.
    std::function<void(int32_t which)> openSaveLoad;
    // Option pages 1..4: font, message, window, sound.
    std::function<void(int32_t page)> openOptions;
    std::function<void()> openBacklog;
    // The backlog starts empty again (a new story, a loaded game).
    std::function<void()> clearBacklog;
};

// The choices as the story drives them: laid into the current window, hovered and moved by the
// keys, picked. Absent entries leave the choices closed and the story goes on past them.
struct GameChoices {
    // Lays the text choices of the story state into the current window's page and answers how
    // many are shown (0: none open).
    std::function<int32_t(CScriptData& data)> openText;
    // Makes the active mask choices pickable; answers how many are active.
    std::function<int32_t(CScriptData& data)> openMask;
    // One frame while text choices are open: the key move (-1, +1 or 0) and the cursor in
    // client pixels; answers the hovered choice (-1 for none).
    std::function<int32_t(CScriptData& data, int32_t keyMove, int32_t x, int32_t y)> update;
    // The hovered choice is picked: the choices close and the story jumps to its label.
    std::function<void(CScriptData& data, int32_t hovered)> pickText;
    // A click on the mask at a client point: true when it picked a choice (the story jumped).
    std::function<bool(CScriptData& data, int32_t x, int32_t y)> pickMask;
    // SltMaskSet: the mask picture the mask choices are hit-tested on.
    std::function<void(CScriptData& data, const std::string& picture)> loadMask;
};

struct GameMainContext {
    CTaskManager* tasks = nullptr;
    CListenerList* listeners = nullptr;
    CScriptData* data = nullptr;
    CTransitions* transitions = nullptr;
    CWeatherLayers* weather = nullptr;
    CTextDraw* renderer = nullptr;
    CScriptSoundChannels* channels = nullptr;
    std::function<CArchive*()> pictures;
    std::function<CDirectDrawSurface*()> backBuffer;
    // Frames per second of the frame pacing; 0 removes the limit (skipping).
    std::function<void(uint32_t fps)> setFrameRate;
    // The application's transition flag, which the weather layers read.
    std::function<void(int32_t running)> setTransitionRunning;
    // The cursor in client pixels.
    std::function<std::pair<int32_t, int32_t>()> mousePos;
    // The right-click popup at a client point, its check marks from the settings and the mode.
    std::function<void(int32_t x, int32_t y, int32_t sceneMode)> showPopup;
    // The menus follow the scene mode (0 story, 1 or 2 a recollection scene).
    std::function<void(int32_t sceneMode)> sceneModeChanged;
    // Starts a movie of the "Movie" folder with `waiter` waiting on it; false when none plays.
    std::function<bool(const std::string& name, CEffectLink& waiter)> startMovie;
    // Whether the page at the click wait just reached was read before (the read flags' note).
    std::function<bool()> pageWasRead;
    // Stores the read flags (the end of a story).
    std::function<void()> saveReadFlags;
    // The story ended: the title starts, at its menu when asked.
    std::function<void(bool atMenu)> startTitle;
    // A recollection scene ended: the gallery takes over (through the task's link).
    std::function<void(CEffectLink& link)> returnToGallery;
    GameControls controls;
    GameChoices choices;
#if TESSAROY_DEBUG_TOOLS
    // The debug settings' per-command wait: the story waits for a click after every ordinary
    // command, as at a click wait.
    bool perCommandWait = false;
    // Told the index of every statement the statement loop has run.
    std::function<void(uint32_t index)> statementRun;
#endif
};

class CGameMain : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;
    static constexpr int32_t kTextOffset = 30;

    // System command codes of RequestCommand.
    enum Command : int32_t {
        kCommandNone = 0,
        kCommandSave = 1,
        kCommandLoad = 2,
        kCommandFontOptions = 3,
        kCommandMessageOptions = 4,
        kCommandWindowOptions = 5,
        kCommandSoundOptions = 6,
        kCommandSkip = 7,
        kCommandHiddenSkip = 8,
        kCommandBacklog = 9,
        kCommandAuto = 10,
        kCommandTitle = 11,
        kCommandHideWindows = 12,
    };
    // The icon areas under the cursor.
    static int32_t IconArea(int32_t x, int32_t y);

    explicit CGameMain(GameMainContext context);
    ~CGameMain() override;

    // A new story or recollection scene from the script's start; false when the script cannot be
    // loaded.
    bool StartStory(const std::string& script);
    // A game just loaded into the story state: everything rebuilt from it.
    void ContinueLoaded();
    // Into the task list and the listener list; the drawer starts.
    void Begin();
    // Pictures, layers, choices, weather and sounds rebuilt from the story state.
    void RestoreScene();
    // Leaves the story: the title (or the gallery) takes over. With atMenu the title starts at
    // its menu.
    void EndStory(bool atMenu = true);
    void ResetGameMain();
    void SetSceneMode(int32_t mode, int32_t number);
    // False when skip or auto was on (and is now off): the input that asked only ends them.
    bool StopSkipAndAuto();
    void RequestCommand(int32_t code);
    // The options changed: window parts, channel volumes and mutes, a redraw.
    void ApplyOptions();
    // Runs statements until one asks for a pause.
    void RunScriptStep();

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // The presentation handlers by command; each command group adds its own.
    CCommandPresenters& Presenters() { return m_presenters; }
    CSceneComposer& Composer() { return m_composer; }
    CMesWinDraw& Windows() { return m_windows; }
    // "system.bmp" (the wait icon, the backlog's buttons and scroll bar) and "namechip.bmp".
    CDirectDrawSurface& SystemPicture() { return m_systemPicture; }
    CDirectDrawSurface& NamePlates() { return m_namePlates; }
    CEffectLink& Link() { return m_link; }
    CScriptData& Data() { return *m_ctx.data; }
    bool InTaskList() const;
    void RequestRedraw() { m_redraw = true; }

    bool Skipping() const { return m_skip || m_hiddenSkip; }
    bool HiddenSkip() const { return m_hiddenSkip; }
    bool AutoMode() const;
    bool WindowsShown() const { return m_windowsShown; }
    bool TextPending() const { return m_textPending; }
    int32_t RevealMode() const { return m_revealMode; }
    int32_t EffectState() const { return m_effectState; }
    int32_t SceneMode() const { return m_sceneMode; }
    int32_t Hovered() const { return m_hover; }
    int32_t PendingCommand() const { return m_pendingFlag ? m_pendingCommand : 0; }
    // The timed wait of TW, stored until its page is complete.
    void SetTimedWait(uint32_t ms) { m_timedWait = ms; }
    // "FADES": the script waits for the fade's time.
    void StartWaitTimer(uint32_t ms) { m_waitTimer.Start(ms); }

private:
    struct Timer {
        bool active = false;
        uint32_t start = 0;
        uint32_t duration = 0;
        void Start(uint32_t ms);
        void Stop() { active = false; }
        // True once, when it has run out (it then stops).
        bool Expired();
    };

    void Logic();
    void DrawFrame();
    void RunPendingCommand();
    void AfterStep(StepResult r);
    void ShowCurrentPage(bool allowRead);
    void ExecuteCommand();
    void AddPresenters();
    void SoundCommand(CScriptData& data);
    void MoviePlay(CScriptData& data);
    int32_t CurrentWindow() const;
    bool TextSurfaceReady() const;
    bool VoicePlaying();
    bool ChoiceOpen() const;
    bool WeatherRunning() const;
    // The scene image with the window parts over it, in `target`.
    void ComposeWithParts(CDirectDrawSurface& target);
    void CrossWindows(CDirectDrawSurface& from, CDirectDrawSurface& to);
    void SetUpSystemLayers();
    // The window parts' pictures made again for the records (after the pool was emptied).
    void RestoreWindowLayers();
    void DrawHiddenSkip();
    void SetFrameRate(uint32_t fps);
    CDirectDrawSurface* BackBuffer() const;

    GameMainContext m_ctx;
    CSceneComposer m_composer;
    CMesWinDraw m_windows;
    CCommandPresenters m_presenters;
    CEffectLink m_link;
    CDirectDrawSurface m_systemPicture, m_namePlates, m_framePicture, m_partsImage;

    int32_t m_effectState = 0;
    bool m_redraw = false;
    bool m_textPending = false;
    int32_t m_revealMode = 0;
    bool m_clickRequested = false;
    bool m_hideRequested = false;
    bool m_backlogRequested = false;
    int32_t m_pendingCommand = 0;
    bool m_pendingFlag = false;
    bool m_skip = false;
    bool m_hiddenSkip = false;
    int32_t m_hover = -1;
    int32_t m_keyMove = 0;
    Timer m_waitTimer;
    Timer m_autoTimer;
    uint32_t m_timedWait = 0;
    int32_t m_sceneMode = 0;
    bool m_revealStepDue = false;
    // Per window: the cells already shown of its page (a page that grows reveals the rest).
    int32_t m_revealStart[kWindowCount] = {};
    int32_t m_cursorArea = 0;
    bool m_windowsShown = true;
    bool m_ended = true;
    int32_t m_skipGrey = 0;
    int32_t m_skipGreyStep = 5;
};

}  // namespace tessaroy
