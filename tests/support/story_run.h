// A fixture game's story played headless, as the whole-run tests of the story, the choices and
// the player's controls play it: the title cut short and "new game" clicked, then the test's
// input; the screenshots at the frames asked for and everything the run played, recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/program_run.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace testsupport {

// The title is cut short by a click, then "new game" is clicked: the story's first frame
// follows the black fade, and its first page is complete at about frame 130.
constexpr const char* kNewGameInput = "5 click 10 10\n90 click 600 290\n";

struct StoryOutcome {
    e2e::Result result;
    std::vector<PngImage> shots;
    SoundCapture sound;
};

// Makes the game in dir/game from `contents` (scripts, variables, pictures, sounds) and plays
// it for `frames` frames with `input` after the new game.
StoryOutcome PlayStory(const TempDir& dir, const TinyGameContents& contents, bool withVoices,
                       const std::string& input, int32_t frames,
                       const std::vector<int32_t>& shotFrames,
                       const std::vector<std::string>& extraArgs = {});

// Small fixture files: a picture of one colour, a tone that loops without a seam.
std::string SolidPicture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
std::string ToneTrack(double hz, int channels = 2, double seconds = 2.0, double amplitude = 6000);

}  // namespace testsupport
