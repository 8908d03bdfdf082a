// The main game task's context from the application.
#include "app/app_game_main.h"

#include "app/adv_system_app.h"
#include "app/movie_start.h"
#include "core/error_log.h"
#include "game/game_main.h"
#include "persist/read_flags.h"
#include "screens/game_title.h"
#include "script/script_data.h"
#include "task/mouse.h"

namespace tessaroy {

std::unique_ptr<CGameMain> MakeAppGameMain(CAdvSystemApp& app) {
    GameMainContext c;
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
        return StartMovie(app, name, waiter) == kMovieStarted;
    };
    c.pageWasRead = [&app] { return app.ReadFlags() && app.ReadFlags()->PageWasRead(); };
    c.saveReadFlags = [&app] {
        if (app.ReadFlags() && !app.ReadFlags()->SaveReadFlags(app.InstallPath()))
            ErrorLog().Printf("CGameMain: the read flags could not be saved");
    };
    c.startTitle = [&app](bool atMenu) {
        if (CGameTitle* title = app.Title()) title->Start(atMenu ? 9 : 1);
    };
    return std::make_unique<CGameMain>(std::move(c));
}

}  // namespace tessaroy
