// Headless runs of the demo game for the whole-program tests: an installation of its own in a
// test's folder (so saves, settings and system data stay there, and persist from one run to the
// next), an input file, and screenshots at chosen frames.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace testsupport {

// The title's normal menu, each item by its middle, as input lines name a point.
namespace title_menu {
inline constexpr const char* kNewGame = "680 293";
inline constexpr const char* kLoad = "680 345";
inline constexpr const char* kPictureGallery = "680 397";
inline constexpr const char* kRecollection = "680 449";
inline constexpr const char* kMusicGallery = "680 501";
inline constexpr const char* kQuit = "680 553";
}  // namespace title_menu

class DemoRuns {
public:
    // Without movies the opening goes straight to the logos and the title's menu is up by frame
    // 300; with them the demo's "Movie" folder lies beside the installation.
    enum class Movies { kNone, kDemo };
    DemoRuns(const TempDir& dir, Movies movies);

    struct Outcome {
        e2e::Result result;
        std::map<int32_t, PngImage> shots;  // by frame; width 0 when none was written
        // The shot after `frame`, which the run was asked for.
        const PngImage& At(int32_t frame) const { return shots.at(frame); }
    };
    // Runs `frames` frames with `input` (the input-file lines), taking a screenshot after each
    // frame of `shots`; `extra` adds options (--scripts, --log, --answer).
    Outcome Run(const std::string& input, int32_t frames, const std::vector<int32_t>& shots,
                const std::vector<std::string>& extra = {});

    const std::string& Install() const { return m_install; }
    // The installation's folder, where "sys/", "save/" and "Movie/" lie.
    std::string GameFolder() const { return m_dir.File("game"); }

private:
    const TempDir& m_dir;
    std::string m_install;
    int32_t m_runs = 0;
};

// A copy of the demo's scripts and tables in dir/NAME, for --scripts: the tests change a file or
// two of it. Returns the folder.
std::string CopyDemoScripts(const TempDir& dir, const std::string& name);

// "" when two shots hold the same pixels; otherwise how many differ and the first of them.
std::string Differences(const PngImage& a, const PngImage& b);

// How far apart two colours are: the largest difference of a channel.
int32_t ColourDistance(uint32_t a, uint32_t b);
// Whether blue outweighs red by more than `margin` (a sky, the night of the movies).
bool Bluish(uint32_t rgb, int32_t margin);

}  // namespace testsupport
