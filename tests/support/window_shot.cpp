// Screenshots of the real window under a virtual X server.
#include "support/window_shot.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace testsupport {

// xdotool is not asked for: without it the script falls back to a fixed sleep.
bool HaveWindowShotTools() {
    return e2e::HaveTool("xvfb-run") && e2e::HaveTool("import") && e2e::HaveTool("Xvfb");
}

// The script ends with exit 0 whatever the program or import did, so a status of 0 does not prove
// that there is a picture; the image's width does.
WindowShot ShootProgramWindow(const TempDir& dir, const std::vector<std::string>& args,
                              int settleSeconds) {
    // The script's own arguments: the program, the shot, then the program's (beyond $9 the
    // shell wants braces).
    std::string run = "\"$1\"";
    // $1 is the program and $2 the shot, so args[0] is ${3}. The quotes keep an argument with
    // spaces in one piece.
    for (size_t i = 0; i < args.size(); ++i) run += " \"${" + std::to_string(i + 3) + "}\"";
    const std::string settle = std::to_string(settleSeconds);
    const std::string script = dir.Write(
        "shot.sh",
        "unset SDL_VIDEODRIVER\n"
        // The display's own libraries (D-Bus, X, GL) keep globals.
        "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n" +
            run +
            " &\n"
            // Until the window is up (a loaded machine can take seconds), then a moment more.
            "if command -v xdotool >/dev/null; then\n"
            "  timeout 30 xdotool search --sync --onlyvisible --name . >/dev/null\n"
            "  sleep " +
            settle +
            "\n"
            "else\n"
            "  sleep " +
            std::to_string(settleSeconds + 2) +
            "\n"
            "fi\n"
            "import -depth 8 -window root \"$2\"\n"
            "kill -9 $! 2>/dev/null\n"
            "wait $! 2>/dev/null\n"
            "exit 0\n");
    // A display number of its own: "xvfb-run -a" in tests running side by side can pick the
    // same free number.
    static std::atomic<int> runs{0};
    // Displays run from 300 to 899. Process 1000 starts at 300 + 7000 % 600 = 700 and takes 701
    // for its next shot; the factor 7 puts neighbouring process ids 7 displays apart.
    const std::string display = std::to_string(300 + (getpid() * 7 + runs++) % 600);
    std::string positional;
    // With sh -c the first word after the command is $0, here the script. One argument gives ${0}
    // to ${3}: script, program, shot, argument. The inner shell takes the script as its file, so
    // the rest become its $1, $2 and $3.
    for (size_t i = 0; i < args.size() + 3; ++i) positional += " \"${" + std::to_string(i) + "}\"";
    std::vector<std::string> argv = {
        "/bin/sh",
        "-c",
        "xvfb-run -n " + display + " -s '-screen 0 1280x1024x24 -wr' /bin/sh" + positional,
        script,
        e2e::ProgramPath(),
        dir.File("shot.png")};
    argv.insert(argv.end(), args.begin(), args.end());
    // More than Run's usual 60 seconds, as the wait for the window alone may take 30.
    const e2e::Result r = e2e::Run(argv, 90);
    WindowShot shot;
    shot.status = r.status;
    shot.err = r.err;
    shot.image = ReadPng(dir.File("shot.png"));
    // The process id and the run count in the name keep one shot from overwriting another.
    if (const char* keep = std::getenv("TESSAROY_KEEP_SHOTS"))
        std::system(("cp " + dir.File("shot.png") + " \"" + keep + "/shot-" +
                     std::to_string(getpid()) + "-" + std::to_string(runs.load()) + ".png\"")
                        .c_str());
    return shot;
}

ShotBox BlackClientArea(const PngImage& img) {
    ShotBox client;
    // Each row is searched only to the right of the best column so far, which leaves x1 at the
    // rightmost black pixel.
    for (int y = 0; y < img.height; ++y)
        for (int x = img.width - 1; x > client.x1; --x)
            if (img.At(x, y) == 0) client.x1 = x;
    if (client.x1 < 0) return ShotBox{};
    // Column x1 is known to hold a black pixel, so this walk finds one; y1 then follows the
    // unbroken black run down from it.
    client.y0 = 0;
    while (client.y0 < img.height && img.At(client.x1, client.y0) != 0) ++client.y0;
    client.y1 = client.y0;
    while (client.y1 + 1 < img.height && img.At(client.x1, client.y1 + 1) == 0) ++client.y1;
    client.x0 = client.x1;
    while (client.x0 > 0 && img.At(client.x0 - 1, client.y0 + 1) == 0) --client.x0;
    return client;
}

// The bounds are inclusive and clamped to the image. Without a match the box keeps its starting
// values, so ask Empty() before using Width() or Height().
ShotBox ColourBox(const PngImage& img, const ShotBox& within, uint32_t colour) {
    ShotBox box;
    for (int y = std::max(within.y0, 0); y <= within.y1 && y < img.height; ++y)
        for (int x = std::max(within.x0, 0); x <= within.x1 && x < img.width; ++x)
            if (img.At(x, y) == colour) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

// Unlike ColourBox this does not clamp, so the box has to lie inside the image. An empty box gives
// zero for both counts.
Ink InkIn(const PngImage& img, const ShotBox& box) {
    std::set<uint32_t> colours;
    Ink ink;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            const uint32_t p = img.At(x, y);
            colours.insert(p);
            // All three channels must be low: 0x4F4F4F (79 each) counts, 0x505050 does not, nor
            // does pure blue.
            if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++ink.dark;
        }
    ink.colours = colours.size();
    return ink;
}

}  // namespace testsupport
