// Starting a movie for the title and the script.
#include "app/movie_start.h"

#include <string>

#include "app/adv_system_app.h"
#include "effects/effect_link.h"
#include "movie/mci_movie_player.h"
#include "movie/movie_player.h"
#include "platform/movie_decoder.h"
#include "platform/text_codec.h"

namespace tessaroy {

int32_t StartMovie(int32_t movieSkip, std::string_view installPath, std::string_view name,
                   CMovieTask& player, CEffectLink& waiter) {
    if (movieSkip == 1) return kMovieSkipped;
    const auto path = MovieEnginePath(installPath, name);
    if (!path) {
        // A name that would leave the movie folder is treated as a movie that is not there.
        player.ShowFileMissing("movie name refused: " + Cp932ToUtf8(name));
        return kMovieFailed;
    }
    if (player.Play(*path) != CMovieTask::kPlayed) return kMovieFailed;
    player.Link().SetTarget(&waiter);
    player.SetSkippable(1);
    waiter.SetBusy(1);
    return kMovieStarted;
}

int32_t StartMovie(CAdvSystemApp& app, std::string_view name, CEffectLink& waiter) {
    CMovieTask* player = app.Draw()->BackBuffer().GetPixelFormat() == kPixelFormatDib
                             ? static_cast<CMovieTask*>(app.MciMoviePlayer())
                             : static_cast<CMovieTask*>(app.MoviePlayer());
    return StartMovie(app.MovieSkip(), app.InstallPath(), name, *player, waiter);
}

}  // namespace tessaroy
