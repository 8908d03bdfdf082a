// The demo game as the build packed it, with an installation of its own in a test's folder, so
// that saves, settings and system data stay there.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace testsupport {

// Writes dir/game/install.ini naming the demo's archives; returns its path.
std::string DemoInstall(const TempDir& dir);

}  // namespace testsupport
