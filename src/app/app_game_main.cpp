// The main game task's context from the application.
#include "app/app_game_main.h"

#include <optional>
#include <string>

#include "app/adv_system_app.h"
#include "app/movie_start.h"
#include "core/error_log.h"
#include "core/sjis.h"
#if TESSAROY_DEBUG_TOOLS
#include "debug/debug_tools.h"
#endif
#include "effects/weather_effects.h"
#include "game/game_main.h"
#include "persist/read_flags.h"
#include "persist/save_dialog.h"
#include "platform/clock.h"
#include "screens/game_title.h"
#include "script/script_data.h"
#include "task/kvt_window.h"
#include "task/mouse.h"
#include "text/history.h"
#include "text/select.h"
#include "text/window_presenters.h"

namespace tessaroy {

// Builds the main game task and the backlog from the application and runs the story's save and
// load dialog. The task gets a context of callbacks first; the choice object and the window
// presenters need addresses inside the finished task, so they are wired after it is made. The
// backlog takes pictures from the task, so the task has to come first. Parts that may be absent
// are mostly looked up and null-checked when a callback runs.
std::unique_ptr<CGameMain> MakeAppGameMain(CAdvSystemApp& app) {
    GameMainContext c;
#if TESSAROY_DEBUG_TOOLS
    if (CDebugTools* debug = app.DebugTools()) {
        c.perCommandWait = debug->Settings().perCommandWait == 1;
        // The debug tools are captured as a plain pointer, so they must live as long as the story
        // can run statements.
        c.statementRun = [debug](uint32_t index) { debug->StatementRun(index); };
    }
#endif
    c.tasks = app.TaskManager();
    c.listeners = &app.Window().Listeners();
    c.data = app.ScriptData();
    c.transitions = app.Transitions();
    c.weather = app.Weather();
    c.renderer = app.TextDraw();
    c.channels = app.ScriptSoundChannels();
    c.pictures = [&app] { return app.PictureArchive(); };
    c.backBuffer = [&app] { return &app.Draw()->BackBuffer(); };
    c.setFrameRate = [&app](uint32_t fps) { app.Draw()->SetFrameRate(fps); };
    c.setTransitionRunning = [&app](int32_t running) { app.SetTransitionRunning(running); };
    c.mousePos = [] { return GetMousePos(); };
    c.showPopup = [&app](int32_t x, int32_t y, int32_t mode) {
        CMenu* popup = app.PopupMenu();
        if (!popup) return;
        UpdatePopup(*popup, app.ScriptData()->System(), mode);
        // The choice comes back as a menu command to the main window.
        (void)app.Window().Platform().TrackPopupMenu(*popup, x, y, false);
    };
    c.sceneModeChanged = [&app](int32_t mode) {
        if (CMenu* bar = app.MenuBar()) UpdateMenuBar(*bar, app.ScriptData()->System(), mode);
    };
    c.startMovie = [&app](const std::string& name, CEffectLink& waiter) {
        // Only a movie that really started gives true; every other outcome gives false.
        return StartMovie(app, name, waiter) == kMovieStarted;
    };
    // Without read flags a page counts as unread.
    c.pageWasRead = [&app] { return app.ReadFlags() && app.ReadFlags()->PageWasRead(); };
    c.saveReadFlags = [&app] {
        if (app.ReadFlags() && !app.ReadFlags()->SaveReadFlags(app.InstallPath()))
            ErrorLog().Printf("CGameMain: the read flags could not be saved");
    };
    // A recollection scene that ends wakes its gallery, which fades back to its page.
    c.returnToGallery = [&app](CEffectLink& link) {
        link.Notify();
        app.PlayMusic("bgm18.ogg");
    };
    c.startTitle = [&app](bool atMenu) {
        if (CGameTitle* title = app.Title()) title->Start(atMenu ? 9 : 1);
    };
    c.controls.openSaveLoad = [&app](int32_t which) { (void)OpenStorySaveLoad(app, which); };
    c.controls.openOptions = [&app](int32_t page) { app.OpenOptionDialog(page); };
    c.controls.openBacklog = [&app] {
        if (CHistory* h = app.History()) (void)h->Open();  // nothing to show: nothing opens
    };
    c.controls.clearBacklog = [&app] {
        if (CHistory* h = app.History()) h->Ring().Clear();
    };
    // The choices the story opens; bound to the game's window once the game exists.
    auto select = std::make_shared<CSelect>();
    // Each choice callback holds its own share of the one choice object, which therefore lives as
    // long as the last of them and needs no owner here. Shared ownership also keeps the callbacks
    // copyable, as std::function requires.
    c.choices.openText = [select](CScriptData& d) {
        const auto [x, y] = GetMousePos();
        return select->OpenChoices(d, x, y);
    };
    c.choices.openMask = [select](CScriptData& d) { return select->OpenMaskChoices(d.State()); };
    c.choices.update = [select](CScriptData& d, int32_t keyMove, int32_t x, int32_t y) {
        return select->Update(d.State(), keyMove, x, y, GetTime());
    };
    c.choices.pickText = [select](CScriptData& d, int32_t hovered) {
        // The choice object's own pick comes first. Only when it gives none does the hovered
        // choice's label serve, and the range check keeps a value such as -1 from indexing the
        // choices; then no jump is made.
        std::optional<std::string> label = select->PickText(d.State());
        if (!label && hovered >= 0 && hovered < kChoiceCount)
            label = std::string(FieldText(d.State().choices[hovered].label));
        if (label) (void)d.GotoLabel(*label);
    };
    c.choices.pickMask = [select](CScriptData& d, int32_t x, int32_t y) {
        const std::optional<std::string> label = select->PickMask(d.State(), x, y);
        if (label) (void)d.GotoLabel(*label);
        // True means that a label was picked at this point; whether the jump to it succeeded does
        // not enter the result.
        return label.has_value();
    };
    c.choices.loadMask = [select](CScriptData& d, const std::string& picture) {
        if (!select->LoadMask(picture))
            d.ReportError("mask picture \"" + picture + "\" missing or unreadable");
    };
    auto game = std::make_unique<CGameMain>(std::move(c));
    // The presenters are handed to the game itself, so their callbacks hold a plain pointer; a
    // shared owner would keep the game alive through itself. The address stays valid when the
    // unique pointer is returned.
    CGameMain* g = game.get();
    CSelect::Wiring sw;
    sw.windows = &game->Windows();
    sw.system = &app.ScriptData()->System();
    sw.pictures = [&app] { return app.PictureArchive(); };
    sw.warpCursor = [&app](int32_t x, int32_t y) { app.Window().Platform().WarpCursor(x, y); };
    select->SetWiring(std::move(sw));
    WindowPresenterContext wp;
    wp.composer = &game->Composer();
    wp.windows = &game->Windows();
    wp.hiddenSkip = [g] { return g->HiddenSkip(); };
    wp.requestRedraw = [g] { g->RequestRedraw(); };
    wp.pageWasRead = [&app] { return app.ReadFlags() && app.ReadFlags()->PageWasRead(); };
    AddWindowPresenters(game->Presenters(), std::move(wp));
    return game;
}

// Opens the dialog for saving when which is 1 and for loading otherwise. The result is true only
// after a load that was not cancelled: a save gives false even when it succeeds, as does a missing
// game.
bool OpenStorySaveLoad(CAdvSystemApp& app, int32_t which) {
    CGameMain* game = app.GameMain();
    if (!game) return false;
    SaveDialogContext d;
    d.data = app.ScriptData();
    d.readFlags = app.ReadFlags();
    d.baseFolder = app.InstallPath();
    d.window = &app.Window().Platform();
    d.owner = app.Window().Handle();
    d.picture = [&app] { return app.Draw()->BackBuffer().GetPixelView(); };
    // The composer's live pool is stored into the script state's pool records, so that the state
    // being saved matches what is on screen.
    d.beforeSave = [game] { game->Composer().Pool().StoreRecords(game->Data().State().pool); };
    const bool cancelled = OpenSaveDialog(which == 1 ? 0 : 1, d);
    if (which != 2 || cancelled) return false;
    // The game on screen is the loaded one now: a backlog opened over the old one goes.
    if (CHistory* h = app.History()) h->Close();
    game->ContinueLoaded();
    return true;
}

// Makes the backlog and hooks it to the script data. The system picture and name plates are fixed
// here, and stay null if the game task does not exist yet, while the suspend and command callbacks
// look the task up at each call.
std::unique_ptr<CHistory> MakeAppHistory(CAdvSystemApp& app) {
    auto history = std::make_unique<CHistory>();
    CGameMain* game = app.GameMain();
    HistoryWiring w;
    w.tasks = app.TaskManager();
    w.listeners = &app.Window().Listeners();
    w.screen = &app.Draw()->BackBuffer();
    w.systemPicture = game ? &game->SystemPicture() : nullptr;
    w.namePlates = game ? &game->NamePlates() : nullptr;
    w.tables = &app.ScriptData()->Tables();
    w.renderer = app.TextDraw();
    w.system = &app.ScriptData()->System();
    w.sound = app.SoundManager();
    w.voice = app.VoiceArchive();
    w.voice2 = app.Voice2Archive();
    // While the backlog is open the story, its windows, its input and the weather wait.
    w.suspendGame = [&app](bool on) {
        CGameMain* g = app.GameMain();
        if (!g) return;
        g->SetSuspend(on);
        g->SetMute(on);
        g->Windows().SetSuspend(on);
        if (CWeatherLayers* weather = app.Weather()) {
            weather->rain.SetSuspend(on);
            weather->snow.SetSuspend(on);
            weather->leaf.SetSuspend(on);
        }
    };
    // Save, load and the options asked for while the backlog is open are carried out at once;
    // the rest waits for the story.
    w.runPendingCommand = [&app] {
        CGameMain* g = app.GameMain();
        if (!g) return false;
        const int32_t code = g->PendingCommand();
        // A code outside this range stays pending and gives false, so the story can still take it
        // later.
        if (code < CGameMain::kCommandSave || code > CGameMain::kCommandSoundOptions) return false;
        // The request is cleared before the dialog opens, so it cannot run twice and a request
        // made meanwhile is not wiped.
        g->RequestCommand(0);
        if (code <= CGameMain::kCommandLoad) {
            // Saving and loading need normal play, scene mode 0, and a successful stop of skip and
            // auto. Otherwise the request is dropped, yet still reported as handled. The code
            // doubles as the dialog number, 1 for save and 2 for load.
            if (g->StopSkipAndAuto() && g->SceneMode() == 0) (void)OpenStorySaveLoad(app, code);
        } else {
            // Option codes follow the two dialog codes, so code 3 opens page 1 (font) and code 6
            // opens page 4 (sound).
            app.OpenOptionDialog(code - 2);
        }
        return true;
    };
    history->SetWiring(w);
    CHistory* h = history.get();
    // The hook keeps a plain pointer, so the backlog must live as long as the script data can call
    // it.
    app.ScriptData()->SetBacklogHook([h](CScriptData& data) { h->AddEntry(data.State()); });
    return history;
}

}  // namespace tessaroy
