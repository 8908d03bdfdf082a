// The main game task bound to the application: its task and listener lists, the script data,
// the back buffer and frame pacing, the transitions, weather, sound channels, movies, read
// flags, menus and the title it hands back to.
#pragma once

#include <memory>

namespace tessaroy {

class CAdvSystemApp;
class CGameMain;
class CHistory;

std::unique_ptr<CGameMain> MakeAppGameMain(CAdvSystemApp& app);
// The backlog over the game's screen, filled at every click wait of the story.
std::unique_ptr<CHistory> MakeAppHistory(CAdvSystemApp& app);
// The save (1) or load (2) dialog as the story opens it; a load rebuilds the game from the
// file. True when a game was loaded.
bool OpenStorySaveLoad(CAdvSystemApp& app, int32_t which);

}  // namespace tessaroy
