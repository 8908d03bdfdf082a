// The game's application object: the framework object plus everything specific to the story
// engine. Main() is the program entry's sequence (single-instance check, installation, Create);
// Run() is the start-up, the main loop and the shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/kvt_app.h"
#include "archive/archive.h"
#include "platform/installation.h"
#include "platform/instance_lock.h"
#include "platform/menu.h"
#include "sound/sound_channels.h"

namespace tessaroy {

class CScriptData;
class CReadFlags;
class CTextDraw;
class CHistory;
class IEntrySource;
class CTransitions;
class CWeatherLayers;
class CMoviePlayer;
class CMciMoviePlayer;
class CAppGalleries;
class CGameTitle;
class CGameMain;
class CDebugTools;
struct SystemData;

// Check marks, greyed items and the first file item's wording of the menu bar and the popup
// from the settings. Mode 0 is normal play, 1 and 2 play started from the recollection gallery.
void UpdateMenuBar(CMenu& bar, const SystemData& settings, int32_t mode);
void UpdatePopup(CMenu& popup, const SystemData& settings, int32_t mode);

class CAdvSystemApp : public CKVTApp {
public:
    // Exit statuses of the program.
    enum ExitStatus : int32_t {
        kExitOk = 0,
        kExitFailed = 1,
        kExitUsage = 2,
        kExitAlreadyRunning = 3
    };

    static constexpr uint32_t kWidth = 800;
    static constexpr uint32_t kHeight = 600;
    static constexpr uint32_t kBackBufferMemory = 2048;
    static constexpr const char* kAppLockName = "tessaroy_app";
    static constexpr const char* kLauncherLockName = "tessaroy_menu";

    explicit CAdvSystemApp(CommandLine commandLine);
    ~CAdvSystemApp() override;

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void Run() override;

    // The program entry after construction; returns the exit status.
    int32_t Main();

    // kExitOk to go on; otherwise the program ends with that status (the launcher's message
    // has been shown when it is the launcher that runs).
    int32_t CheckSingleInstance();
    // Reads the installation file; false after showing the "not installed" message.
    bool ReadInstallation();

    void SetFullScreen(int32_t on);
    // The exit confirmation; 1 when the program is ending.
    int32_t ConfirmExit();
    void UpdateScreenMarks();

    const Installation& Install() const { return m_install; }
    const std::string& InstallPath() const { return m_install.installPath; }
    uint32_t InstallType() const { return m_install.installType; }
    int32_t MovieSkip() const { return m_movieSkip; }
    int32_t TransitionRunning() const { return m_transitionRunning; }
    void SetTransitionRunning(int32_t running) { m_transitionRunning = running; }
    CMenu* MenuBar() { return m_menuBar.get(); }
    CMenu* PopupMenu() { return m_popupMenu.get(); }
    // The full-screen switch of the player's settings.
    int32_t FullScreenSetting() const;
    const CommandLine& Options() const { return m_commandLine; }
    CScriptData* ScriptData() { return m_scriptData.get(); }
    // The read flags; null before start-up made them and after shutdown freed them.
    CReadFlags* ReadFlags() { return m_readFlags.get(); }
    CScriptSoundChannels* ScriptSoundChannels() { return m_scriptChannels.get(); }
    CAppSoundChannels& AppSoundChannels() { return m_appChannels; }
    // One object per transition, bound to this task list, window and picture archive.
    CTransitions* Transitions() { return m_transitions.get(); }
    // The rain, snow and leaf layers, drawing on the back buffer from this task list.
    CWeatherLayers* Weather() { return m_weather.get(); }
    // The one glyph renderer (shared state: set what a drawing needs before each call).
    CTextDraw* TextDraw() { return m_textDraw.get(); }
    // The two movie players: the streaming one for surface displays, the media-control one for
    // the bitmap display.
    CMoviePlayer* MoviePlayer() { return m_moviePlayer.get(); }
    CMciMoviePlayer* MciMoviePlayer() { return m_mciMoviePlayer.get(); }
    void StopMovies();
    // The title screen; null before start-up made it.
    CGameTitle* Title() { return m_title.get(); }
    // The main game task; null before start-up made it.
    CGameMain* GameMain() { return m_gameMain.get(); }
    // The title's galleries; null before start-up made them.
    CAppGalleries* Galleries() { return m_galleries.get(); }
    // The backlog; null before start-up made it.
    CHistory* History() { return m_history.get(); }
#if TESSAROY_DEBUG_TOOLS
    // The debug tools; null before start-up read their settings.
    CDebugTools* DebugTools() { return m_debug.get(); }
#endif

    // The system sounds of the title and the menus: the click sounds "se001.ogg" (1) and
    // "se002.ogg" (2), the title and gallery music, and the volumes and mutes of the settings
    // (applied to every channel, as after the option dialog).
    void PlayClick(int32_t which);
    void PlayMusic(const std::string& name);
    void StopMusic();
    void ApplySoundSettings();
    // The option dialog on a page (1 font, 2 message, 3 window, 4 sound); "更新" applies the
    // options at once and keeps them in the system data's file.
    void OpenOptionDialog(int32_t page);
    // The game runner's seam: whether it runs, how a request reaches it, and what it does when
    // the options change.
    void SetStoryHooks(std::function<bool()> running, std::function<void(int32_t)> request,
                       std::function<void()> optionsApplied) {
        m_storyRunning = std::move(running);
        m_storyRequest = std::move(request);
        m_optionsApplied = std::move(optionsApplied);
    }
    // The archives; each is null when its file was not opened.
    CArchive* ScriptArchive() { return Opened(m_scriptArc); }
    CArchive* PictureArchive() { return Opened(m_pictArc); }
    CArchive* MusicArchive() { return Opened(m_bgmArc); }
    CArchive* SoundEffectArchive() { return Opened(m_seArc); }
    CArchive* VoiceArchive() { return Opened(m_voiceArc); }
    CArchive* Voice2Archive() { return Opened(m_voice2Arc); }

private:
    // Start-up steps of Run, in their order; false ends the program.
    bool StartUp();
    bool OpenArchivesAndTables();
    SoundArchives Archives();
    void LoadMenuBar();
    // The system data under the install folder; the global variables follow it.
    void LoadSystemFile();
    void LoadSystemSettings();
    void ApplyScreenSetting();
    void Shutdown();
    void ShowVersion();
    void HandleCommand(uint32_t id);
    // A system command for the story: carried out by the main game task at its next frame.
    void RequestGame(int32_t code);
    void OptionCommand(int32_t page);
    void Toggle(int32_t& setting, uint32_t markId);
    static CArchive* Opened(const std::unique_ptr<CArchive>& a) {
        return a && a->Opened() ? a.get() : nullptr;
    }

    CommandLine m_commandLine;
    int32_t m_movieSkip = 0;
    Installation m_install;
    CInstanceLock m_instanceLock;
    int32_t m_transitionRunning = 0;
    uint32_t m_appWidth = 0;
    uint32_t m_appHeight = 0;
    std::unique_ptr<CMenu> m_menuBar;
    std::unique_ptr<CMenu> m_popupMenu;
    std::unique_ptr<CScriptData> m_scriptData;
    std::unique_ptr<CReadFlags> m_readFlags;
    std::unique_ptr<IEntrySource> m_scriptSource;
    std::vector<std::string> m_scriptNames;  // every script the source holds
    std::unique_ptr<CArchive> m_scriptArc, m_pictArc, m_bgmArc, m_seArc, m_voiceArc, m_voice2Arc;
    std::unique_ptr<CScriptSoundChannels> m_scriptChannels;
    CAppSoundChannels m_appChannels;
    std::unique_ptr<CTransitions> m_transitions;
    std::unique_ptr<CWeatherLayers> m_weather;
    std::unique_ptr<CTextDraw> m_textDraw;
    std::unique_ptr<CMoviePlayer> m_moviePlayer;
    std::unique_ptr<CMciMoviePlayer> m_mciMoviePlayer;
    std::unique_ptr<CGameMain> m_gameMain;
    std::unique_ptr<CHistory> m_history;
    std::unique_ptr<CGameTitle> m_title;
    std::unique_ptr<CAppGalleries> m_galleries;
#if TESSAROY_DEBUG_TOOLS
    std::unique_ptr<CDebugTools> m_debug;
    void StartDebugTools();
#endif
    std::function<bool()> m_storyRunning;
    std::function<void(int32_t)> m_storyRequest;
    std::function<void()> m_optionsApplied;
};

// The application pointer as the game's class.
CAdvSystemApp* AdvApp();

}  // namespace tessaroy
