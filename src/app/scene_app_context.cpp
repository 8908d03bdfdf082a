// Kept apart from the composer so that the composer and its tests need no application object.
#include "app/scene_app_context.h"

#include "app/adv_system_app.h"
#include "gfx/draw.h"

namespace tessaroy {

SceneContext AppSceneContext(CAdvSystemApp& app, CEffectLink* waiter) {
    SceneContext context;
    CAdvSystemApp* a = &app;
    context.pictures = [a] { return a->PictureArchive(); };
    context.transitions = app.Transitions();
    context.weather = app.Weather();
    context.destination = &app.Draw()->BackBuffer();
    context.waiter = waiter;
    context.setTransitionRunning = [a](int32_t running) { a->SetTransitionRunning(running); };
    return context;
}

}  // namespace tessaroy
