// The main game task bound to the application: its task and listener lists, the script data,
// the back buffer and frame pacing, the transitions, weather, sound channels, movies, read
// flags, menus and the title it hands back to.
#pragma once

#include <memory>

namespace tessaroy {

class CAdvSystemApp;
class CGameMain;

std::unique_ptr<CGameMain> MakeAppGameMain(CAdvSystemApp& app);

}  // namespace tessaroy
