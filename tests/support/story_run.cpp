// Playing a fixture game's story.
#include "support/story_run.h"

#include "support/audio_fixtures.h"
#include "support/bmp_writer.h"

namespace testsupport {

// Use a fresh dir for each story: the file names in it are fixed, so a run that records nothing
// would have an earlier run's sound and shots read back. Nothing is checked here; the caller looks
// at result and sound.whole.
StoryOutcome PlayStory(const TempDir& dir, const TinyGameContents& contents, bool withVoices,
                       const std::string& input, int32_t frames,
                       const std::vector<int32_t>& shotFrames,
                       const std::vector<std::string>& extraArgs) {
    const std::string install = MakeTinyGame(dir, "game", withVoices, contents);
    // kNewGameInput ends with a line break, so the test's input starts on a line of its own.
    dir.Write("input.txt", std::string(kNewGameInput) + input);
    std::vector<std::string> args = {
        e2e::ProgramPath(), "--headless",           "--install-file", install,
        "--frames",         std::to_string(frames), "--input",        dir.File("input.txt"),
        "--capture-audio",  dir.File("sound.wav")};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    for (size_t i = 0; i < shotFrames.size(); ++i) {
        args.push_back("--screenshot");
        // Named by position, not by frame, so shots[i] belongs to shotFrames[i] even when a frame
        // is asked for twice. A first entry of 130 asks for frame 130 in shot0.png.
        args.push_back(std::to_string(shotFrames[i]) + ":" +
                       dir.File("shot" + std::to_string(i) + ".png"));
    }
    StoryOutcome out;
    out.result = e2e::Run(args);
    for (size_t i = 0; i < shotFrames.size(); ++i)
        out.shots.push_back(ReadPng(dir.File("shot" + std::to_string(i) + ".png")));
    out.sound = ReadSoundCapture(dir.File("sound.wav"));
    return out;
}

std::string SolidPicture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    BmpPicture p(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) p.SetPixel(x, y, r, g, b);
    const std::vector<uint8_t> bytes = WriteBmp(p);
    return std::string(bytes.begin(), bytes.end());
}

// The loop has no seam only when hz * seconds is whole: 440 Hz over 2 seconds is 88,200 frames and
// 880 full waves.
std::string ToneTrack(double hz, int channels, double seconds, double amplitude) {
    const auto frames = static_cast<uint32_t>(seconds * 44100);
    const std::vector<uint8_t> ogg = fixtures::OggVorbis(
        fixtures::SinePcm(frames, channels, 44100, hz, amplitude), channels, 44100);
    return std::string(ogg.begin(), ogg.end());
}

}  // namespace testsupport
