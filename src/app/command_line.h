// The program's command line: the device-independent-bitmap switch found anywhere in the text,
// and the options of the Linux program (installation, headless runs, scripted input, frame
// dumps, the log).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessaroy {

struct CommandLine {
    std::string text;  // the arguments joined by single spaces
    int32_t useDib = 0;
    std::string installFile;     // --install-file
    std::string installGameDir;  // --install
    int32_t pixelFormat = 0;     // 0: the screen's
    int32_t fullScreen = -1;     // -1 the saved setting, 0 window, 1 full screen
    bool headless = false;
    uint64_t frames = 0;  // 0: no limit
    std::string inputFile;
    std::string scriptsFolder;  // loose scripts and tables read instead of the script archive
    std::string recordFile;     // a session recording, for a later --headless --input
    std::string captureAudio;   // a WAVE file that gets everything the sound device plays
    std::vector<std::pair<uint64_t, std::string>> screenshots;  // after frame N, to FILE
    int32_t answer = 1;                                         // IDOK
    std::string logFile;
    std::string renderer = "auto";  // auto, gl or software
    bool help = false;
    bool version = false;
};

// False on a usage error, with *error saying what is wrong.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);
// "/USEDIB" or "-USEDIB" anywhere in the text, as a plain case-sensitive substring.
int32_t FindUseDib(const std::string& text);
const char* UsageText();

}  // namespace tessaroy
