// The scene composer bound to the application: its picture archive, transitions, weather layers,
// back buffer and transition-running flag. The main game task makes its composer's context here.
#pragma once

#include "script/scene_composer.h"

namespace tessaroy {

class CAdvSystemApp;
class CEffectLink;

// waiter: the main game task's link, woken when a started transition or effect ends.
SceneContext AppSceneContext(CAdvSystemApp& app, CEffectLink* waiter);

}  // namespace tessaroy
