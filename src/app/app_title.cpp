// The title screen's context from the application.
#include "app/app_title.h"

#include "app/adv_system_app.h"
#include "app/app_galleries.h"
#include "app/movie_start.h"
#include "core/error_log.h"
#include "persist/save_dialog.h"
#include "platform/file_system.h"
#include "platform/window.h"
#include "screens/gallery_mode.h"
#include "screens/game_title.h"
#include "script/script_data.h"
#include "game/game_main.h"
#include "task/mouse.h"

namespace tessaroy {

// Builds the title screen with a set of calls into the application, so the title reaches
// everything it needs through its context. The task manager, listener list and transitions are
// fetched once here, while the back buffer, script data, game and galleries are looked up at each
// call. The calls hold the application by reference, so it must outlive the title. False from the
// movie or gallery calls means that nothing was started or prepared.
std::unique_ptr<CGameTitle> MakeAppTitle(CAdvSystemApp& app) {
    TitleContext c;
    c.tasks = app.TaskManager();
    c.listeners = &app.Window().Listeners();
    c.transitions = app.Transitions();
    c.screen = [&app] { return &app.Draw()->BackBuffer(); };
    c.startMovie = [&app](CEffectLink& waiter) {
        // A flag of exactly 1 returns before the file is looked for, so a skipped movie leaves no
        // line in the log.
        if (app.MovieSkip() == 1) return false;
        // A game shipped without its opening simply goes on to the logos.
        const std::string path = NativePath(app.InstallPath() + "Movie\\" + kOpeningMovie);
        if (!FileExists(path)) {
            ErrorLog().Printf("CGameTitle: no opening movie %s", path.c_str());
            return false;
        }
        return StartMovie(app, kOpeningMovie, waiter) == kMovieStarted;
    };
    c.getVar = [&app](const std::string& name) { return app.ScriptData()->Vars().GetVar(name); };
    // A refused write is only logged; the title gets no sign of it.
    c.setVar = [&app](const std::string& name, int32_t value) {
        if (!app.ScriptData()->Vars().SetVar(name, value))
            ErrorLog().Printf("CGameTitle: no variable %s", name.c_str());
    };
    c.playMusic = [&app](const std::string& name) { app.PlayMusic(name); };
    c.stopMusic = [&app] { app.StopMusic(); };
    c.playClick = [&app](int32_t which) { app.PlayClick(which); };
    c.mousePos = [] { return GetMousePos(); };
    c.warpCursor = [&app](int32_t x, int32_t y) { app.Window().Platform().WarpCursor(x, y); };
    // The dialog's context is filled anew at each opening, so it gets the script data and read
    // flags of that moment.
    c.openLoad = [&app] {
        SaveDialogContext d;
        d.data = app.ScriptData();
        d.readFlags = app.ReadFlags();
        d.baseFolder = app.InstallPath();
        d.window = &app.Window().Platform();
        d.owner = app.Window().Handle();
        d.picture = [&app] { return app.Draw()->BackBuffer().GetPixelView(); };
        return !OpenSaveDialog(1, d);
    };
    c.confirmExit = [&app] { return app.ConfirmExit(); };
    c.startGame = [&app](int32_t loaded) {
        CGameMain* game = app.GameMain();
        if (!game) return;
        if (loaded) {
            game->ContinueLoaded();
        } else {
            game->SetSceneMode(0, 0);
            game->StartStory("main.txt");
        }
        // Begin comes last on both paths, once the game holds either its loaded state or the new
        // story.
        game->Begin();
    };
    c.prepareGallery = [&app](int32_t gallery, CDirectDrawSurface& firstPage) {
        // Either the galleries or the mode may be null; both cases leave firstPage untouched.
        CGalleryMode* mode = app.Galleries() ? app.Galleries()->Mode(gallery) : nullptr;
        if (!mode) return false;
        mode->Prepare(firstPage);
        return true;
    };
    c.startGallery = [&app](int32_t gallery) {
        CGalleryMode* mode = app.Galleries() ? app.Galleries()->Mode(gallery) : nullptr;
        if (!mode) return false;
        mode->Start();
        return true;
    };
    return std::make_unique<CGameTitle>(std::move(c));
}

}  // namespace tessaroy
