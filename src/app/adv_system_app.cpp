// The game's application object.
#include "app/adv_system_app.h"

#include <cstdio>
#include <unordered_map>

#include "app/app_galleries.h"
#include "app/app_game_main.h"
#include "app/app_title.h"
#include "app/game_archives.h"
#include "archive/archive_format.h"
#include "core/app_text.h"
#include "core/error_log.h"
#if TESSAROY_DEBUG_TOOLS
#include "debug/debug_tools.h"
#include "debug/loose_files.h"
#include "platform/window.h"
#include "task/mouse.h"
#endif
#include "effects/transitions.h"
#include "effects/weather_effects.h"
#include "game/game_main.h"
#include "gfx/direct_draw_manager.h"
#include "movie/mci_movie_player.h"
#include "movie/movie_player.h"
#include "persist/read_flags.h"
#include "persist/system_file.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "resources/menus.h"
#include "screens/game_title.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "script/system_data.h"
#include "text/history.h"
#include "text/page_appender.h"
#include "text/text_draw.h"
#include "ui/option_dialog.h"
#include "ui/version_box.h"

namespace tessaroy {

// Takes the program from its single-instance check to its final save. Main takes the lock, reads
// the installation and calls Create. Run does the start-up, loops over frames and shuts down. The
// settings inside the script data are the shared state: the menus, Alt+Enter and the option dialog
// change them, and the sound channels, the menu marks and the saved file are brought into line
// from there. Window messages enter at WndProc, and menu commands go on to HandleCommand, which
// changes a setting or passes a request code to the story. Archives, tables and settings must be
// loaded in StartUp's order.
CAdvSystemApp* AdvApp() {
    // The cast is unchecked, so it is valid only while the object App() returns is a
    // CAdvSystemApp.
    return static_cast<CAdvSystemApp*>(App());
}

// The callbacks built here capture this, so the object must stay at one address for as long as the
// transitions and the weather may call them. They look up the archive and the back buffer at each
// call, so nothing fetched during construction is kept.
CAdvSystemApp::CAdvSystemApp(CommandLine commandLine)
    : m_commandLine(std::move(commandLine)),
      m_scriptData(std::make_unique<CScriptData>()),
      m_scriptArc(std::make_unique<CArchive>()),
      m_pictArc(std::make_unique<CArchive>()),
      m_bgmArc(std::make_unique<CArchive>()),
      m_seArc(std::make_unique<CArchive>()),
      m_voiceArc(std::make_unique<CArchive>()),
      m_voice2Arc(std::make_unique<CArchive>()),
      m_scriptChannels(std::make_unique<CScriptSoundChannels>()),
      m_textDraw(std::make_unique<CTextDraw>()),
      m_moviePlayer(std::make_unique<CMoviePlayer>()),
      m_mciMoviePlayer(std::make_unique<CMciMoviePlayer>()) {
    SetPixelFormat(m_commandLine.pixelFormat);
    SetAudioCaptureFile(m_commandLine.captureAudio);
    TransitionContext transitions;
    transitions.tasks = &m_tasks;
    transitions.listeners = &m_window.Listeners();
    // Transitions and weather write the same m_transitionRunning, and the weather also reads it,
    // so each one's work shows in a single flag.
    transitions.setRunning = [this](int32_t running) { m_transitionRunning = running; };
    transitions.pictures = [this] { return PictureArchive(); };
    m_transitions = std::make_unique<CTransitions>(transitions);
    WeatherContext weather;
    weather.tasks = &m_tasks;
    weather.backBuffer = [this] { return &Draw()->BackBuffer(); };
    weather.transitionRunning = [this] { return m_transitionRunning; };
    weather.setTransitionRunning = [this](int32_t running) { m_transitionRunning = running; };
    weather.pictures = [this] { return PictureArchive(); };
    m_weather = std::make_unique<CWeatherLayers>(weather);
}

// This is the saved wish, not the actual state, which m_draw.IsFullScreen() gives. The two can
// differ: losing activation leaves full screen but keeps the setting.
int32_t CAdvSystemApp::FullScreenSetting() const {
    return m_scriptData->System().fullScreen;
}

CAdvSystemApp::~CAdvSystemApp() {
#if TESSAROY_DEBUG_TOOLS
    // The hooks set in StartDebugTools capture this and use m_debug, so they are taken off the
    // window before anything is torn down.
    m_window.Platform().SetToolWindows(nullptr, nullptr);
#endif
    // Nothing of this object may stay linked into the task list, which outlives it.
    m_tasks.KillAll();
    // The menus must not outlive their place on the window.
    if (m_window.Handle()) m_window.SetMenu(nullptr);
    // A window still open here would dispatch its last messages to listeners owned by this
    // object after they are gone: close it while they live.
    m_window.Destroy();
}

// The return value is the exit code. Each check ends the run before a window exists. A failure
// later, inside Run, cannot be returned from there, so it is read back through StartupFailed()
// once Create is done.
int32_t CAdvSystemApp::Main() {
    int32_t status = CheckSingleInstance();
    if (status != kExitOk) return status;
    if (!ReadInstallation()) return kExitFailed;
    StartupGlobals& g = Globals();
    g.title = WindowTitle();
    g.className = kWindowClassName;
    g.commandLine = m_commandLine.text;
    Create(kWidth, kHeight, kBackBufferMemory, FindUseDib(m_commandLine.text));
    return StartupFailed() ? kExitFailed : kExitOk;
}

// There are three ways to fail. A running launcher gives a message and kExitFailed, a copy already
// running gives kExitAlreadyRunning without a word, and a lock that cannot be made gives
// kExitFailed with a note in the log and on stderr. On success m_instanceLock stays held until
// Shutdown releases it.
int32_t CAdvSystemApp::CheckSingleInstance() {
    const std::string caption = WindowTitle();
    // The launcher's lock is only tested, not taken, so this program never appears to be the
    // launcher.
    if (CInstanceLock::IsHeld(kLauncherLockName)) {
        ShowMessageBox(
            nullptr,
            Sjis("起動メニューが起動されています、起動メニューを終了して再度起動して下さい。"),
            caption, MB_OK | MB_ICONSTOP);
        return kExitFailed;
    }
    if (!m_instanceLock.Acquire(kAppLockName)) {
        // A copy is already running (or the lock cannot be made at all: then say so, since
        // ending without a word would look like a crash).
        if (!CInstanceLock::IsHeld(kAppLockName)) {
            ErrorLog().Printf("single-instance lock %s cannot be made",
                              CInstanceLock::LockPath(kAppLockName).c_str());
            std::fprintf(stderr, "tessaroy: cannot make the lock file %s\n",
                         CInstanceLock::LockPath(kAppLockName).c_str());
            return kExitFailed;
        }
        return kExitAlreadyRunning;
    }
    return kExitOk;
}

// A file named on the command line is used instead of the user's own. m_install is set only on
// success. The exact reason for a failure goes to the log, while the player sees one general
// message.
bool CAdvSystemApp::ReadInstallation() {
    std::string file =
        m_commandLine.installFile.empty() ? UserInstallationFile() : m_commandLine.installFile;
    std::string why;
    // The qualifier is needed: inside the class the plain name finds this member function, which
    // hides the free function that takes a path.
    auto inst = tessaroy::ReadInstallation(file, &why);
    if (!inst) {
        ErrorLog().Printf("installation: %s", why.c_str());
        ShowMessageBox(nullptr, Sjis("『テッサロイ』がインストールされていません。"), WindowTitle(),
                       MB_OK | MB_ICONSTOP);
        return false;
    }
    m_install = *inst;
    return true;
}

// When StartUp fails, Shutdown is skipped too, so settings that may never have been loaded are not
// written over the saved ones.
void CAdvSystemApp::Run() {
    m_appWidth = m_width;
    m_appHeight = m_height;
    if (!StartUp()) {
        m_startupFailed = 1;
        return;
    }
    while (RunFrame()) {
    }
    Shutdown();
}

// The order matters throughout, since later steps use pointers and tables that earlier ones set.
// Failing to open the archives or load the data tables is the only thing that returns false; the
// other steps let the game go on.
bool CAdvSystemApp::StartUp() {
    // The root comes first because the system data is later read from and saved to DataRoot().
    m_scriptData->SetDataRoot(m_install.installPath);
    m_scriptData->SetOwnerWindow(m_window.Handle());
#if TESSAROY_DEBUG_TOOLS
    // The debug settings come before the archives: they may ask for loose script files.
    m_debug = std::make_unique<CDebugTools>(ReadDebugSettings(m_install.installPath));
#endif
    if (!OpenArchivesAndTables()) return false;
    m_movieSkip = ReadStartupSettings(m_install.installPath);
    m_transitionRunning = 0;
    m_readFlags = StartReadFlags(*m_scriptData, m_window.Handle());
    // The menu bar must exist before LoadSystemSettings, which sets its check marks and leaves
    // that out when m_menuBar is null.
    LoadMenuBar();
    // One sound device serves every channel: a second, never opened, would leave them silent.
    m_appChannels.Bind(&m_sound, &m_tasks, Archives());
    LoadSystemSettings();
    // m_scriptNames and m_scriptSource were filled by OpenArchivesAndTables, and the source is
    // dereferenced here without a test.
    LoadReadFlagsAtStartUp(*m_readFlags, m_scriptNames, *m_scriptSource, m_install.installPath,
                           m_window.Handle());
    m_tasks.Sweep();
    m_tasks.AddTask(&m_draw, CDraw::kPriority);
    // Without its scratch bitmaps the renderer draws no text; the game still runs.
    if (!m_textDraw->Init()) ErrorLog().Printf("the glyph renderer cannot be prepared");
    // This second read can put the file's screen mode back over one forced on the command line.
    // With 0 in the file and 1 forced, LoadSystemSettings has already switched to full screen,
    // this read brings back 0, and the next step sets 1 again from the real state.
    LoadSystemFile();
    // A screen mode forced on the command line stays in step with the setting Alt+Enter reads.
    if (m_commandLine.fullScreen >= 0) m_scriptData->System().fullScreen = m_draw.IsFullScreen();
    // This must follow the last read of the settings and the binding of both channel groups, or
    // the channels would start with other volumes and mutes.
    ApplySoundSettings();
    const MovieHost movieHost{&m_tasks, &m_window, &m_draw, m_sound.Mixer()};
    m_moviePlayer->SetHost(movieHost);
    m_mciMoviePlayer->SetHost(movieHost);
    m_gameMain = MakeAppGameMain(*this);
    m_history = MakeAppHistory(*this);
    // The hooks use m_gameMain without a null test, so they are installed only once it is made.
    // They let the option commands and the dialog reach the story without knowing its class.
    SetStoryHooks([this] { return m_gameMain->InTaskList(); },
                  [this](int32_t code) { m_gameMain->RequestCommand(code); },
                  [this] { m_gameMain->ApplyOptions(); });
    m_galleries = std::make_unique<CAppGalleries>(*this);
    m_title = MakeAppTitle(*this);
#if TESSAROY_DEBUG_TOOLS
    StartDebugTools();
#endif
    // The title starts last, when the story, the history, the galleries and the movie players are
    // all in place.
    m_title->Start();
    return true;
}

#if TESSAROY_DEBUG_TOOLS
// The viewer is given plain pointers into the script data and the story's composer, so this must
// run after m_gameMain is made.
void CAdvSystemApp::StartDebugTools() {
    TaskViewerSources sources;
    sources.tasks = &m_tasks;
    sources.state = &m_scriptData->State();
    sources.pool = &m_gameMain->Composer().Pool();
    sources.scenes = {&m_gameMain->Composer().SceneImage(),
                      &m_gameMain->Composer().PreviousImage()};
    m_debug->Attach(sources, m_scriptData.get());
    m_window.Platform().SetToolWindows([this] { m_debug->Draw(m_window.Platform()); },
                                       [this] { return m_debug->AnyOpen(); });
}
#endif

// Archives come first, then the source the scripts are read from, then the tables read through
// that source. Only the archives and the data tables can make it return false.
bool CAdvSystemApp::OpenArchivesAndTables() {
    DirectDrawManager().SetPictureArchive(m_pictArc.get());
    GameArchiveSet set{m_scriptArc.get(), m_pictArc.get(),  m_bgmArc.get(),
                       m_seArc.get(),     m_voiceArc.get(), m_voice2Arc.get()};
    // Both lists are filled by position and their orders differ: the set begins with scripts and
    // has sound effects fourth, while the names begin with pictures and end with sound effects. A
    // swapped entry would still compile but open the wrong file.
    GameArchiveNames names{m_install.pictArc,  m_install.scriptArc, m_install.bgmArc,
                           m_install.voiceArc, m_install.voice2Arc, m_install.seArc};
    // A maker's folder of loose scripts and tables stands in for the script archive.
    bool loose = !m_commandLine.scriptsFolder.empty();
#if TESSAROY_DEBUG_TOOLS
    // So does the debug settings' folder, unless the command line names one.
    const bool debugLoose = !loose && m_debug->Settings().looseFiles == 1;
    // debugLoose is worked out before this merge, so the code below can still tell which of the
    // two folders was asked for.
    loose = loose || debugLoose;
#endif
    if (!OpenGameArchives(set, m_install.installPath, names, m_window.Handle(), kArchiveKey, loose))
        return false;
    m_scriptNames.clear();
#if TESSAROY_DEBUG_TOOLS
    // With the debug tools built in, the test of loose below is the else branch of this one;
    // without them it stands alone. Each branch fills both m_scriptNames and m_scriptSource, so
    // the names always describe the source in use.
    if (debugLoose) {
        auto folder = std::make_unique<CLooseFilesSource>(
            LooseFilesFolder(m_debug->Settings(), m_install.installPath));
        m_scriptNames = folder->Names();
        m_scriptSource = std::move(folder);
        m_scriptData->SetLooseFiles(true);
    } else
#endif
        if (loose) {
        auto folder = std::make_unique<CFolderEntrySource>(m_commandLine.scriptsFolder);
        m_scriptNames = folder->Names();
        m_scriptSource = std::move(folder);
    } else {
        for (const CArchive::Entry& e : m_scriptArc->Entries()) m_scriptNames.push_back(e.name);
        m_scriptSource = std::make_unique<CArchiveEntrySource>(*m_scriptArc);
    }
    // Only a plain pointer is handed over. m_scriptSource keeps the ownership and must not be
    // replaced while the script data still reads from it.
    m_scriptData->SetScriptSource(m_scriptSource.get());
    if (!m_scriptData->LoadDataTables()) return false;
    // Without it (after its message) no speaker has a colour; the game goes on.
    (void)m_scriptData->LoadSpeakerTable();
    m_scriptData->LoadCharacterTables();
    InstallPageAppender(*m_scriptData);
    // The gallery's seen flags are kept by picture archive entry number.
    {
        // The map is shared because the callback may be copied, and each copy then uses the same
        // table. It is a snapshot, so the picture archive must already be open.
        auto numbers = std::make_shared<std::unordered_map<std::string, int32_t>>();
        // Names are folded both here and in the lookup, so the two sides compare alike. If two
        // entries fold to the same name, emplace keeps the first: with numbers 3 and 9, the lookup
        // gives 3.
        for (const CArchive::Entry& e : m_pictArc->Entries())
            numbers->emplace(FoldArchiveName(e.name), int32_t(e.index));
        m_scriptData->SetPictureIndexLookup([numbers](const std::string& name) {
            auto it = numbers->find(FoldArchiveName(name));
            // A name that is not in the archive gives -1, which cannot be mistaken for the valid
            // entry number 0.
            return it == numbers->end() ? -1 : it->second;
        });
    }
    m_scriptChannels->Bind(&m_sound, &m_tasks, Archives());
    return true;
}

SoundArchives CAdvSystemApp::Archives() {
    return SoundArchives{MusicArchive(), SoundEffectArchive(), VoiceArchive(), Voice2Archive()};
}

// The volume is read from the settings at each call, so a change is used from the next click on.
void CAdvSystemApp::PlayClick(int32_t which) {
    m_appChannels.PlayClick(which, m_scriptData->System().seVolume);
}

void CAdvSystemApp::PlayMusic(const std::string& name) {
    m_appChannels.PlayMusic(name, m_scriptData->System().bgmVolume);
}

void CAdvSystemApp::StopMusic() {
    m_appChannels.StopMusic();
}

// Pushes the current volumes and mutes to both channel groups. Changing a setting does not reach
// the channels by itself, so whoever changes a volume or a mute calls this afterwards.
void CAdvSystemApp::ApplySoundSettings() {
    const SystemData& s = m_scriptData->System();
    m_appChannels.ApplyOptions(s.bgmVolume, s.bgmMute, s.seVolume, s.seMute);
    // Both arrays use the same index: 0 for music, 1 for sound effects, 2 for voices. The
    // application's own channels have no voice, so only the script's channels receive the third
    // entry.
    const int32_t steps[3] = {s.bgmVolume, s.seVolume, s.voiceVolume};
    const int32_t mutes[3] = {s.bgmMute, s.seMute, s.voiceMute};
    m_scriptChannels->ApplyOptions(steps, mutes);
}

// The speaker table is passed along, so it has to be loaded before this is called, as StartUp
// does.
void CAdvSystemApp::LoadSystemFile() {
    LoadSystemData(m_scriptData->System(), m_scriptData->Vars(), m_scriptData->DataRoot(),
                   &m_scriptData->Speakers());
}

// The command line overrides the file before the marks are set and the screen is switched, so both
// follow the forced mode. A negative fullScreen means that none was given.
void CAdvSystemApp::LoadSystemSettings() {
    LoadSystemFile();
    SystemData& settings = m_scriptData->System();
    if (m_commandLine.fullScreen >= 0) settings.fullScreen = m_commandLine.fullScreen;
    if (m_menuBar) UpdateMenuBar(*m_menuBar, settings, 0);
    ApplyScreenSetting();
}

void CAdvSystemApp::LoadMenuBar() {
#if TESSAROY_DEBUG_TOOLS
    m_menuBar = LoadMenuResource(IDR_MENU_DEBUG);
#else
    m_menuBar = LoadMenuResource(IDR_MENU_MAIN);
#endif
    m_popupMenu = LoadMenuResource(IDR_MENU_POPUP);
    // The window receives a plain pointer while m_menuBar keeps the ownership, which is why the
    // destructor takes the menu off first.
    m_window.SetMenu(m_menuBar.get());
    m_window.Platform().SetArrowCursor();
}

// This only ever enters full screen; with any setting other than 1 the present mode is left alone.
void CAdvSystemApp::ApplyScreenSetting() {
    if (FullScreenSetting() == 1) SetFullScreen(1);
}

// The variables are saved before StopReadFlags releases the run-time state they belong to. Leaving
// full screen here does not touch the setting, so the next start goes back to it.
void CAdvSystemApp::Shutdown() {
    if (m_draw.IsFullScreen()) SetFullScreen(0);
    if (!SaveSystemData(m_scriptData->System(), m_scriptData->Vars(), m_scriptData->DataRoot()))
        ErrorLog().Write("CAdvSystemApp: the system data could not be saved");
    // The script data's run-time state is released here.
    StopReadFlags(m_readFlags, *m_scriptData, m_install.installPath);
    // The lock is given up only after the saving, so a new copy cannot start while this one is
    // still writing its files.
    m_instanceLock.Release();
    // The game runner returns to the title here.
    m_appChannels.StopAll();
}

// Switches the screen and the menu marks but not the saved setting, which callers change
// themselves when the player asked for the switch.
void CAdvSystemApp::SetFullScreen(int32_t on) {
    // Any nonzero value becomes 1 so that the comparison with the present mode holds: 2 while
    // already in full screen would otherwise switch again.
    on = on ? 1 : 0;
    if (m_draw.IsFullScreen() == on) return;
    m_draw.SwitchFullScreen(on);
    if (m_moviePlayer->Playing() && m_draw.BackBuffer().GetPixelFormat() != kPixelFormatDib)
        m_moviePlayer->FollowScreenMode();
    UpdateScreenMarks();
}

void CAdvSystemApp::StopMovies() {
    m_moviePlayer->Stop();
    m_mciMoviePlayer->Stop();
}

// The screen items are found by position, the first submenu of the bar's second menu, so moving
// them in the menu resource breaks this. Unlike UpdateMenuBar, the marks show the actual mode, not
// the setting.
void CAdvSystemApp::UpdateScreenMarks() {
    if (!m_menuBar) return;
    CMenu* option = m_menuBar->SubMenu(1);
    CMenu* screen = option ? option->SubMenu(0) : nullptr;
    if (!screen) return;
    bool full = m_draw.IsFullScreen() != 0;
    screen->CheckItem(ID_SCREEN_FULL, full);
    screen->CheckItem(ID_SCREEN_WINDOW, !full);
}

// Returns 1 when the player agrees and the program is ending, and 0 when nothing has changed. The
// movies are stopped first, while their window still exists.
int32_t CAdvSystemApp::ConfirmExit() {
    const std::string title = Globals().title.empty() ? WindowTitle() : Globals().title;
    int32_t answer = ShowMessageBox(m_window.Handle(), title + Sjis("を終了します、宜しいですか？"),
                                    title, MB_OKCANCEL | MB_ICONINFORMATION);
    if (answer != IDOK) return 0;
    StopMovies();
    m_window.Destroy();
    PostQuitMessage(0);
    return 1;
}

void CAdvSystemApp::ShowVersion() {
    ShowVersionBox(&m_window.Platform(), WindowTitle(), Sjis(kVersionLine));
}

void CAdvSystemApp::OptionCommand(int32_t page) {
    // The story takes option pages as request codes two higher, so pages 1 to 4 are sent as 3 to
    // 6. Without a running story, or before the hooks are set, the dialog opens directly.
    if (m_storyRunning && m_storyRunning() && m_storyRequest)
        m_storyRequest(page + 2);
    else
        OpenOptionDialog(page);
}

// The dialog works on the live settings through a pointer, and its apply callback brings the rest
// of the program into line with them.
void CAdvSystemApp::OpenOptionDialog(int32_t page) {
    OptionDialogContext c;
    c.settings = &m_scriptData->System();
    c.speakers = &m_scriptData->Speakers();
    c.window = &m_window.Platform();
    c.renderer = m_textDraw.get();
    c.apply = [this] {
        // Mode -1 refreshes only the check marks and leaves the save, load and return items as the
        // current screen set them.
        if (m_menuBar) UpdateMenuBar(*m_menuBar, m_scriptData->System(), -1);
        ApplySoundSettings();
        if (m_optionsApplied) m_optionsApplied();
        // Kept at once, so a change survives whatever ends the program.
        if (!SaveSystemData(m_scriptData->System(), m_scriptData->Vars(), m_scriptData->DataRoot()))
            ErrorLog().Write("CAdvSystemApp: the system data could not be saved");
    };
    (void)ShowOptionDialog(page, c);
}

// Changes the setting in place: 0 becomes 1 and anything else becomes 0. Only the menu bar is
// marked here; the popup takes its marks from the settings in UpdatePopup.
void CAdvSystemApp::Toggle(int32_t& setting, uint32_t markId) {
    setting = setting == 0 ? 1 : 0;
    if (m_menuBar) m_menuBar->CheckItem(markId, setting == 1);
}

// m_gameMain is null until StartUp has made it, so a command that comes earlier is dropped.
void CAdvSystemApp::RequestGame(int32_t code) {
    // Outside the story there is nothing to save, skip or return from.
    if (m_gameMain && m_gameMain->InTaskList()) m_gameMain->RequestCommand(code);
}

// An item of the bar and its twin in the popup share one case. Settings changed here live in
// memory until the option dialog's apply step or Shutdown writes them.
void CAdvSystemApp::HandleCommand(uint32_t id) {
    SystemData& s = m_scriptData->System();
    switch (id) {
        case ID_EXIT:
            ConfirmExit();
            break;
        case ID_SCREEN_WINDOW:
        case ID_POPUP_SCREEN_WINDOW:
            SetFullScreen(0);
            s.fullScreen = 0;
            break;
        case ID_SCREEN_FULL:
        case ID_POPUP_SCREEN_FULL:
            SetFullScreen(1);
            s.fullScreen = 1;
            break;
        // A mute takes effect at once.
        case ID_MUTE_BGM:
        case ID_POPUP_MUTE_BGM:
            // The bar's id is passed even when the popup sent the command, because Toggle marks
            // the bar.
            Toggle(s.bgmMute, ID_MUTE_BGM);
            ApplySoundSettings();
            break;
        case ID_MUTE_SE:
        case ID_POPUP_MUTE_SE:
            Toggle(s.seMute, ID_MUTE_SE);
            ApplySoundSettings();
            break;
        case ID_MUTE_VOICE:
        case ID_POPUP_MUTE_VOICE:
            Toggle(s.voiceMute, ID_MUTE_VOICE);
            ApplySoundSettings();
            break;
        case ID_EFFECT_SKIP:
        case ID_POPUP_EFFECT_SKIP:
            Toggle(s.effectSkip, ID_EFFECT_SKIP);
            break;
        case ID_UNREAD_SKIP:
        case ID_POPUP_UNREAD_SKIP:
            Toggle(s.unreadSkip, ID_UNREAD_SKIP);
            break;
        case ID_MOUSE_FOLLOW:
        case ID_POPUP_MOUSE_FOLLOW:
            Toggle(s.mouseFollow, ID_MOUSE_FOLLOW);
            break;
        case ID_VERSION:
            ShowVersion();
            break;
        // Requests to the story, carried out at its next frame.
        case ID_RETURN_TITLE:
        case ID_POPUP_RETURN_TITLE:
            RequestGame(CGameMain::kCommandTitle);
            break;
        case ID_SAVE:
        case ID_POPUP_SAVE:
            RequestGame(CGameMain::kCommandSave);
            break;
        case ID_LOAD:
        case ID_POPUP_LOAD:
            RequestGame(CGameMain::kCommandLoad);
            break;
        case ID_MESSAGE_SKIP:
        case ID_POPUP_MESSAGE_SKIP:
            RequestGame(CGameMain::kCommandSkip);
            break;
        case ID_HIDDEN_SKIP:
            RequestGame(CGameMain::kCommandHiddenSkip);
            break;
        case ID_POPUP_AUTO:
            RequestGame(CGameMain::kCommandAuto);
            break;
        case ID_POPUP_HIDE_WINDOW:
            RequestGame(CGameMain::kCommandHideWindows);
            break;
        // The option pages; while the story runs they go through the game runner.
        case ID_OPTION_FONT:
        case ID_POPUP_OPTION_FONT:
            OptionCommand(1);
            break;
        case ID_OPTION_MESSAGE:
        case ID_POPUP_OPTION_MESSAGE:
            OptionCommand(2);
            break;
        case ID_OPTION_WINDOW:
        case ID_POPUP_OPTION_WINDOW:
            OptionCommand(3);
            break;
        case ID_OPTION_SOUND:
        case ID_POPUP_OPTION_SOUND:
            OptionCommand(4);
            break;
        default:
#if TESSAROY_DEBUG_TOOLS
            if (m_debug) {
                // The viewer opens at the cursor.
                const auto [cx, cy] = GetMousePos();
                int32_t wx = 0, wy = 0;
                // The cursor position is converted through the current viewport, given the game's
                // own size, because the picture may be shown scaled or shifted in the window.
                ClientToWindow(m_window.Platform().CurrentViewport(), int32_t(m_appWidth),
                               int32_t(m_appHeight), cx, cy, &wx, &wy);
                (void)m_debug->Command(id, wx, wy);
            }
#endif
            break;
    }
}

namespace {
// The ids must come in the order of the lines below, and both callers keep their tables in that
// order. The first two tests are opposites, so whatever fullScreen holds, exactly one of the
// screen items is marked.
template <class Menu>
void MarkFromSettings(Menu& m, const SystemData& s, const uint32_t ids[8]) {
    m.CheckItem(ids[0], s.fullScreen != 1);
    m.CheckItem(ids[1], s.fullScreen == 1);
    m.CheckItem(ids[2], s.bgmMute == 1);
    m.CheckItem(ids[3], s.seMute == 1);
    m.CheckItem(ids[4], s.voiceMute == 1);
    m.CheckItem(ids[5], s.effectSkip == 1);
    m.CheckItem(ids[6], s.unreadSkip == 1);
    m.CheckItem(ids[7], s.mouseFollow == 1);
}
}  // namespace

// Mode 0 enables saving and loading and words the return item for the title. Modes 1 and 2 disable
// both and word it for the recollection mode. Any other value updates the marks alone.
void UpdateMenuBar(CMenu& bar, const SystemData& s, int32_t mode) {
    static const uint32_t ids[8] = {ID_SCREEN_WINDOW, ID_SCREEN_FULL, ID_MUTE_BGM,
                                    ID_MUTE_SE,       ID_MUTE_VOICE,  ID_EFFECT_SKIP,
                                    ID_UNREAD_SKIP,   ID_MOUSE_FOLLOW};
    MarkFromSettings(bar, s, ids);
    if (mode != 0 && mode != 1 && mode != 2) return;
    bar.EnableItem(ID_SAVE, mode == 0);
    bar.EnableItem(ID_LOAD, mode == 0);
    bar.SetItemText(ID_RETURN_TITLE, Sjis(mode == 0 ? "ﾀｲﾄﾙへ戻る(&R)" : "回想ﾓｰﾄﾞへ戻る(&R)"));
}

// Follows the same modes as UpdateMenuBar, with the popup's own ids and a return label that has no
// access key.
void UpdatePopup(CMenu& popup, const SystemData& s, int32_t mode) {
    static const uint32_t ids[8] = {
        ID_POPUP_SCREEN_WINDOW, ID_POPUP_SCREEN_FULL, ID_POPUP_MUTE_BGM,    ID_POPUP_MUTE_SE,
        ID_POPUP_MUTE_VOICE,    ID_POPUP_EFFECT_SKIP, ID_POPUP_UNREAD_SKIP, ID_POPUP_MOUSE_FOLLOW};
    MarkFromSettings(popup, s, ids);
    if (mode != 0 && mode != 1 && mode != 2) return;
    popup.EnableItem(ID_POPUP_SAVE, mode == 0);
    popup.EnableItem(ID_POPUP_LOAD, mode == 0);
    popup.SetItemText(ID_POPUP_RETURN_TITLE, Sjis(mode == 0 ? "ﾀｲﾄﾙへ戻る" : "回想ﾓｰﾄﾞへ戻る"));
}

int32_t CAdvSystemApp::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_ERASEBKGND:
            // A nonzero result tells the window system that the background is taken care of, which
            // avoids a flash of erased window between frames.
            return 1;
        case WM_ACTIVATEAPP:
            // wParam is 0 when another program becomes active. The setting is left as it is, so
            // the player's choice is still what gets saved.
            if (wParam == 0) SetFullScreen(0);
            return 0;
        case WM_SETCURSOR:
            // The low word of lParam is the hit-test code, so the arrow is set only over the
            // client area and not over the borders.
            if (LowWord(static_cast<uintptr_t>(lParam)) == HTCLIENT)
                m_window.Platform().SetArrowCursor();
            return 0;
        case WM_GETMINMAXINFO:
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                info->maxSize = POINT{2000, 2000};
                info->maxTrackSize = POINT{2000, 2000};
            }
            return 0;
        case WM_KEYUP:
            // During the story this key is left alone here, so the dialog does not open over it.
            if (wParam == 'O' && !(m_storyRunning && m_storyRunning())) OpenOptionDialog(1);
            return 0;
        case WM_SYSKEYDOWN:
            // Enter arrives as a system key when Alt is held, so this is Alt+Enter. It changes the
            // setting together with the screen, as the menu items do.
            if (wParam == VK_RETURN) {
                SystemData& s = m_scriptData->System();
                if (s.fullScreen == 1) {
                    SetFullScreen(0);
                    s.fullScreen = 0;
                } else {
                    SetFullScreen(1);
                    s.fullScreen = 1;
                }
            }
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command for itself, so they are masked off:
            // 0xF063 becomes 0xF060, which is SC_CLOSE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    ConfirmExit();
                    return 1;
                case SC_SCREENSAVE:
                    return 1;
                default:
                    return 0;
            }
        case WM_COMMAND:
            HandleCommand(static_cast<uint32_t>(wParam));
            return 0;
        default:
            return 0;
    }
}

}  // namespace tessaroy
