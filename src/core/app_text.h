// The program's own texts are written in UTF-8 in the source and held, like all engine text,
// as CP932. Also the start-up globals: the window title and class name, the command line and
// the working folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_codec.h"

namespace tessaroy {

// A CP932 copy of a UTF-8 literal of the program (every such literal is CP932-clean).
inline std::string Sjis(std::string_view utf8) {
    auto cp = Utf8ToCp932(utf8);
    return cp ? *cp : std::string(utf8);
}

struct StartupGlobals {
    std::string commandLine;  // the arguments joined by spaces
    std::string title;        // CP932, at most 255 bytes
    std::string className;
    std::string workingFolder;  // engine path, ending with a backslash
};
StartupGlobals& Globals();

// "『テッサロイ』" and the window class name.
std::string WindowTitle();
inline constexpr const char* kWindowClassName = "KVT_ADV_SYSTEM_APP_TESSAROY_CLASS";

// The line of the version box under the title; it ends in the version number.
inline constexpr const char* kVersionLine = "ビジュアルノベル『テッサロイ』 Version 1.2";

}  // namespace tessaroy
