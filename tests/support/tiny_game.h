// The smallest game folder the program starts on: the four required archives (the script
// archive with a variable table), optionally the two voice archives, and the folder's
// install.ini naming them.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace testsupport {

// Writes the game into dir/folder; returns the path of its install.ini.
std::string MakeTinyGame(const TempDir& dir, const std::string& folder = "game",
                         bool withVoices = false);

}  // namespace testsupport
