// The debug settings: whether scripts and tables come from loose files in a developer's folder
// instead of the script archive, whether the story stops after every command, and the kept
// "debug window" switch. They live in "debugdata\debug.ini" under the install folder, four
// CP932 lines of fixed texts (and the folder), each ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaroy {

struct DebugSettings {
    // The folder line holds at most this many bytes (a 260-byte field with its terminator).
    static constexpr size_t kFolderMax = 259;

    uint32_t looseFiles = 0;
    uint32_t debugWindow = 0;
    std::string folder;  // an engine path (CP932), ending with a backslash as written
    uint32_t perCommandWait = 0;
};

// The first choice of each switch line (CP932); any other line is the second choice.
std::string DebugLooseFilesText(bool on);
std::string DebugWindowText(bool on);
std::string DebugPerCommandWaitText(bool on);

// The settings of a file's bytes: a line ends at LF, or at CR (an LF after it belongs to it)
// or at the end; missing lines leave their fields at 0; a line is cut at its first NUL and at
// kFolderMax bytes (never inside a character). Any bytes give some settings.
DebugSettings ParseDebugSettings(std::string_view bytes);
// The file's four lines for the settings.
std::string FormatDebugSettings(const DebugSettings& settings);
// What a missing file is replaced by: archive, no per-command wait, the debug window wanted,
// the folder install path + "開発環境\".
DebugSettings DefaultDebugSettings(const std::string& installPath);

// Reads "debugdata\debug.ini" under the install folder (an engine path ending with a
// backslash), found whatever the case of its names; "debugdata" is made when missing. A missing
// file is written with the defaults; when it cannot be written the defaults stay in memory. A
// file that exists but cannot be read is left alone, and the defaults are used.
DebugSettings ReadDebugSettings(const std::string& installPath);

// The loose files' folder as an engine path: the folder line, taken relative to the install
// folder when it is not absolute, with a backslash at its end.
std::string LooseFilesFolder(const DebugSettings& settings, const std::string& installPath);

}  // namespace tessaroy
