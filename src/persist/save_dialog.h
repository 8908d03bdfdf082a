// The save/load dialog as the game opens it: the model shown through the UI layer as a modal
// dialog over the frozen picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dialog_script.h"
#include "platform/messages.h"
#include "platform/pixel_view.h"

namespace tessaroy {

class CSaveDialogModel;
class CScriptData;
class CReadFlags;
class PlatformWindow;

struct SaveDialogContext {
    CScriptData* data = nullptr;
    CReadFlags* readFlags = nullptr;  // may be null
    std::string baseFolder;           // the install folder (engine path ending with "\")
    PlatformWindow* window = nullptr;
    WindowHandle owner = nullptr;
    std::function<PixelView()> picture;  // the back buffer, for thumbnails
    std::function<void()> beforeSave;    // the picture pool's records into the story record
};

// One scripted line (see the input file's dialog lines); false for an unknown action or a bad
// argument. A colour line goes through pendingColour to the model's colour chooser.
bool ApplySaveDialogLine(CSaveDialogModel& model, const DialogLine& line,
                         std::optional<uint32_t>* pendingColour);

// Mode 0 save, 1 load. True when the player left with Cancel (or the dialog could not be
// shown: there is no UI headless); false after a save that closed it or a successful load.
bool OpenSaveDialog(int32_t mode, const SaveDialogContext& context);

}  // namespace tessaroy
