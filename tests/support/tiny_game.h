// The smallest game folder the program starts on: the four required archives (the script
// archive with a variable table), optionally the two voice archives, and the folder's
// install.ini naming them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

// What a fixture game adds to the smallest one: scripts (UTF-8 text, stored as the game's CP932
// with CR LF), rows of the variable table, pictures, music and voices (the bytes of each file;
// voices go into the first voice archive).
struct TinyGameContents {
    std::vector<std::pair<std::string, std::string>> scripts;
    std::string variables;  // "name,initial,min,max" rows after the table's own
    std::vector<std::pair<std::string, std::string>> pictures;
    std::vector<std::pair<std::string, std::string>> music;
    std::vector<std::pair<std::string, std::string>> voices;
};

// Writes the game into dir/folder; returns the path of its install.ini.
std::string MakeTinyGame(const TempDir& dir, const std::string& folder = "game",
                         bool withVoices = false, const TinyGameContents& contents = {});

}  // namespace testsupport
