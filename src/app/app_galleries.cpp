// The galleries' context from the application.
#include "app/app_galleries.h"

#include "app/adv_system_app.h"
#include "core/error_log.h"
#include "game/game_main.h"
#include "gfx/device_context.h"
#include "screens/gallery_modes.h"
#include "screens/game_title.h"
#include "script/script_data.h"
#include "task/mouse.h"
#include "text/text_draw.h"

namespace tessaroy {

// Binds the three galleries to the application through one context of pointers and callbacks,
// which each gallery receives in turn. The task manager, transitions, tables and variables are
// read here, so they must exist before construction. The title, the main game task and the glyph
// renderer are instead looked up and null-checked at each call. The callbacks refer to the
// application and to this object's channel, so both must outlive the galleries.
CAppGalleries::CAppGalleries(CAdvSystemApp& app) {
    m_channel.SetDevice(app.SoundManager(), app.TaskManager());
    m_channel.SetArchive(app.MusicArchive(), 0);
    GalleryContext c;
    c.tasks = app.TaskManager();
    c.listeners = &app.Window().Listeners();
    c.transitions = app.Transitions();
    c.screen = [&app] { return &app.Draw()->BackBuffer(); };
    c.mousePos = [] { return GetMousePos(); };
    c.playMusic = [&app](const std::string& name) { app.PlayMusic(name); };
    c.stopMusic = [&app] { app.StopMusic(); };
    c.playClick = [&app](int32_t which) { app.PlayClick(which); };
    c.drawText = [&app](CDirectDrawSurface& dst, int32_t x, int32_t y, const std::string& text) {
        CTextDraw* glyphs = app.TextDraw();
        if (!glyphs) return;
        glyphs->SetSize(12, 12);
        glyphs->SetColor(0, 0, 255);
        glyphs->SetStyle(CTextDraw::kStyleAntiAlias);
        glyphs->SetPos(x, y);
        // Through the surface's device context: the text blends with the pixels under it. The
        // surface path would compose with the work surface's alpha plane, which the page's
        // restore does not reset, so each redraw of the counter would look different.
        CDeviceContext* dc = dst.GetDC();
        if (!dc) return;
        glyphs->DrawStringDC(*dc, text);
        dst.ReleaseDC(dc);
    };
    c.drawTitle = [&app](CDirectDrawSurface& dst) {
        if (CGameTitle* title = app.Title()) title->DrawMenuPicture(dst);
    };
    c.backToTitle = [&app] {
        if (CGameTitle* title = app.Title()) title->Start(CGameTitle::kMenuStep);
    };
    c.tables = &app.ScriptData()->Tables();
    c.vars = &app.ScriptData()->Vars();
    c.playTrack = [this, &app](const std::string& name) {
        m_channel.ApplyVolume(CSoundChannel::VolumeFromStep(app.ScriptData()->System().bgmVolume));
        // Any result but 0 counts as a failure: it is only logged, and the gallery carries on
        // without the track.
        if (m_channel.Play(CSoundChannel::kStream, name, 0) != 0)
            ErrorLog().Printf("CModeBgm: the track %s cannot be played", name.c_str());
    };
    c.stopTrack = [this] { m_channel.Stop(); };
    c.trackPlaying = [this] { return m_channel.IsPlaying(); };
    c.pictureSeen = [&app](const std::string& picture) {
        return app.ScriptData()->PictureSeen(picture);
    };
    c.startScene = [&app](const std::string& script, int32_t entry, CEffectLink& waiter) {
        CGameMain* game = app.GameMain();
        if (!game) return false;
        // The scene mode is set before the story starts, and the failure branch takes it back. The
        // entry is stored one higher, so entry 0 becomes 1 and stays distinct from the 0 that goes
        // with normal play.
        game->SetSceneMode(1, entry + 1);
        if (!game->StartStory(script)) {
            // The loader has said why; the page stays.
            game->SetSceneMode(0, 0);
            return false;
        }
        game->Begin();
        // The gallery that asked becomes the target of the game's link, and this is done only once
        // the story has really started.
        game->Link().SetTarget(&waiter);
        return true;
    };
    m_cg = std::make_unique<CModeCG>(c);
    m_scene = std::make_unique<CModeScene>(c);
    // The last gallery takes the context by move; the two before it needed it whole, so a further
    // gallery must be made above this line.
    m_bgm = std::make_unique<CModeBgm>(std::move(c));
}

CAppGalleries::~CAppGalleries() {
    // The galleries still exist here. They are destroyed after this body and before the channel,
    // which is declared ahead of them, so their callbacks never outlive it.
    m_channel.Stop();
}

CGalleryMode* CAppGalleries::Mode(int32_t gallery) {
    switch (gallery) {
        case 1:
            return m_cg.get();
        case 2:
            return m_scene.get();
        case 3:
            return m_bgm.get();
        default:
            return nullptr;
    }
}

}  // namespace tessaroy
