// The application's start-up steps for its data: opening the six archives with their messages,
// and reading the settings file "setting.ini" in the folder "sys\" under the install path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "platform/messages.h"

namespace tessaroy {

// The application's six archives (it owns them; any may be null and is then skipped).
struct GameArchiveSet {
    CArchive* script = nullptr;
    CArchive* pict = nullptr;
    CArchive* bgm = nullptr;
    CArchive* se = nullptr;
    CArchive* voice = nullptr;
    CArchive* voice2 = nullptr;
};

// The archive values of the installation (CP932 engine paths, relative to the install path or
// absolute).
struct GameArchiveNames {
    std::string pict;    // PICT_ARC
    std::string script;  // SCRIPT_ARC
    std::string bgm;     // BGM_ARC
    std::string voice;   // VOICE_ARC
    std::string voice2;  // VOICE2_ARC
    std::string se;      // SE_ARC
};

// installPath with a separator at its end.
std::string WithTrailingSeparator(const std::string& installPath);
// An archive value as a path: absolute values ("/..." or "\...") stand as they are, others are
// taken relative to the install path.
std::string ResolveArchivePath(const std::string& installPath, const std::string& value);

// Gives every archive the key and opens them in order: script, picture, music, sound effect
// (each required: on failure its message, caption "ERROR", no icon, owner `owner`, and false),
// then the two voice archives, each only when its file exists and without a message.
// skipScriptArchive is for loose script files (the debug settings).
bool OpenGameArchives(const GameArchiveSet& archives, const std::string& installPath,
                      const GameArchiveNames& names, WindowHandle owner,
                      std::string_view key = kArchiveKey, bool skipScriptArchive = false);

// The key of the movie-skip setting, CP932.
const std::string& MovieSkipSettingKey();

// Creates install path + "sys\", reads "setting.ini" there and answers the movie-skip flag: 1
// exactly when the value of "ムービーの読み飛ばし" begins with "ON". A missing file is written
// with the value "OFF" (flag 0); a file that exists but cannot be read is left alone (flag 0).
int32_t ReadStartupSettings(const std::string& installPath);

}  // namespace tessaroy
