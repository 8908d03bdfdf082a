// The system data's file: "sys\system.dat" under the install folder, read at start-up and
// written at the end of the run.
#pragma once

#include <string>
#include <vector>

#include "script/system_data.h"

namespace tessaroy {

class VariableStore;

// "sys\system.dat" under the install folder (an engine path ending with a backslash). A
// missing file gives the defaults. The global variables take their stored values, clamped.
void LoadSystemData(SystemData& data, VariableStore& vars, const std::string& baseFolder,
                    const std::vector<SpeakerEntry>* speakers = nullptr);
// Copies the global variables into the block and writes it atomically (the folder "sys\" is
// created first). False when it could not be written; the old file is then untouched.
[[nodiscard]] bool SaveSystemData(SystemData& data, const VariableStore& vars, const std::string& baseFolder);

}  // namespace tessaroy
