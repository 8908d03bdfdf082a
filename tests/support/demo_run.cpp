// Headless runs of the demo game.
#include "support/demo_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/demo_game.h"

namespace testsupport {

namespace fs = std::filesystem;

// Runs the program headless on one installation, made when the object is built, and gives helpers
// to compare the resulting pictures. Run numbers its own folder, writes the input there, passes
// the options and reads the screenshots back. The object keeps a reference to the folder, so the
// TempDir must outlive it.
DemoRuns::DemoRuns(const TempDir& dir, Movies movies) : m_dir(dir), m_install(DemoInstall(dir)) {
    if (movies == Movies::kDemo)
        fs::create_directory_symlink(TESSAROY_BINARY_DIR "/demo/Movie", dir.File("game/Movie"));
}

DemoRuns::Outcome DemoRuns::Run(const std::string& input, int32_t frames,
                                const std::vector<int32_t>& shots,
                                const std::vector<std::string>& extra) {
    // Each run has files of its own, so a shot a run failed to write is never an older one.
    const std::string run = "run" + std::to_string(++m_runs);
    std::vector<std::string> args = {e2e::ProgramPath(), "--headless",
                                     "--install-file",   m_install,
                                     "--frames",         std::to_string(frames),
                                     "--input",          m_dir.Write(run + "/input.txt", input)};
    for (int32_t f : shots) {
        args.push_back("--screenshot");
        // Each option value is the frame, a colon and the path.
        args.push_back(std::to_string(f) + ":" +
                       m_dir.File(run + "/" + std::to_string(f) + ".png"));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome out;
    out.result = e2e::Run(args, 180);
    // Every frame asked for gets an entry even if the run failed, so At finds it; other frames
    // make At throw.
    for (int32_t f : shots)
        out.shots[f] = ReadPng(m_dir.File(run + "/" + std::to_string(f) + ".png"));
    return out;
}

std::string CopyDemoScripts(const TempDir& dir, const std::string& name) {
    const std::string folder = dir.File(name);
    fs::create_directories(folder);
    // Subfolders are not entered. Copying throws if the file exists, so each copy needs a new
    // name.
    for (const auto& e : fs::directory_iterator(TESSAROY_SOURCE_DIR "/demo/script"))
        if (e.path().extension() == ".csv" || e.path().extension() == ".txt")
            fs::copy_file(e.path(), folder + "/" + e.path().filename().string());
    return folder;
}

std::string Differences(const PngImage& a, const PngImage& b) {
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    size_t count = 0, first = 0;
    // Walking backwards leaves the lowest differing index in first. At width 640, index 1300 is
    // reported as (20, 2).
    for (size_t i = a.pixels.size(); i-- > 0;)
        if (a.pixels[i] != b.pixels[i]) {
            ++count;
            first = i;
        }
    if (count == 0) return "";
    char text[128];
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%d, %d): %06x and %06x",
                  count, int(first % size_t(a.width)), int(first / size_t(a.width)),
                  a.pixels[first], b.pixels[first]);
    return text;
}

int32_t ColourDistance(uint32_t a, uint32_t b) {
    int32_t most = 0;
    // 0x102030 and 0x102840 differ by 16, 8 and 0, which gives 16.
    for (int shift : {0, 8, 16})
        most =
            std::max(most, std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
    return most;
}

bool Bluish(uint32_t rgb, int32_t margin) {
    // Green is ignored and the margin itself is not enough: 0x203050 has 80 against 32, so 47
    // passes and 48 fails.
    return int32_t(rgb & 0xFF) > int32_t((rgb >> 16) & 0xFF) + margin;
}

}  // namespace testsupport
