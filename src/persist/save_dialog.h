// The save/load dialog as the game opens it: the model shown through the UI layer as a modal
// dialog over the frozen picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/messages.h"
#include "platform/pixel_view.h"

namespace tessaroy {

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

// Mode 0 save, 1 load. True when the player left with Cancel (or the dialog could not be
// shown: there is no UI headless); false after a save that closed it or a successful load.
bool OpenSaveDialog(int32_t mode, const SaveDialogContext& context);

}  // namespace tessaroy
