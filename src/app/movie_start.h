// Starting a movie as the title and the script's movie command do: nothing when the settings
// file says movies are skipped, the name kept inside the install folder's "Movie\", the player
// that suits the display, and the starter's link waiting on it with the movie skippable.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaroy {

class CAdvSystemApp;
class CEffectLink;
class CMovieTask;

enum MovieStartResult : int32_t {
    kMovieStarted = 0,
    kMovieSkipped = 1,  // the settings file asks to skip movies
    kMovieFailed = 2,   // refused name, missing or unplayable file (its message was shown)
};

// With `movieSkip` 1 nothing happens. Otherwise plays install path + "Movie\" + name on the
// player; when it starts, the player's link targets `waiter`, the movie is skippable and the
// waiter is busy.
int32_t StartMovie(int32_t movieSkip, std::string_view installPath, std::string_view name,
                   CMovieTask& player, CEffectLink& waiter);
// The same through the application: its movie-skip flag and install path, and the streaming
// player unless the back buffer is a 24-bit bitmap (format 0), then the media-control one.
int32_t StartMovie(CAdvSystemApp& app, std::string_view name, CEffectLink& waiter);

}  // namespace tessaroy
