// The installation: where the game's data lies and what its six archives are called. It is a
// per-user text file of NAME=VALUE lines (UTF-8); a game folder ships one of its own naming
// its archives, which the install command copies into the user's file with INSTALL_PATH set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaroy {

struct Installation {
    // Engine paths (CP932). The install path ends with a backslash; archive paths are complete
    // (relative names are joined to the install path).
    std::string installPath;
    std::string pictArc, scriptArc, bgmArc, voiceArc, voice2Arc, seArc;
    uint32_t installType = 0;
};

// $XDG_CONFIG_HOME/tessaroy/install.ini, or ~/.config/tessaroy/install.ini.
std::string UserInstallationFile();

// Reads an installation file. INSTALL_PATH may be left out: it is then the file's folder.
// nullopt when the file cannot be read or a value is missing or unusable; *why says which.
std::optional<Installation> ReadInstallation(const std::string& nativePath,
                                             std::string* why = nullptr);

// Writes the user's installation file (or target) for the game in gameDir, from the install.ini
// that the folder ships, with INSTALL_PATH set to the folder's absolute path.
bool InstallGame(const std::string& gameDir, const std::string& target, std::string* why);

}  // namespace tessaroy
