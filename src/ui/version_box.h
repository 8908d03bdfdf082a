// The version box of the help menu: the game's title and one line of version text, with an
// OK button, as a modal dialog of the UI layer (or a scripted one when headless).
#pragma once

#include <string>

namespace tessaroy {

class PlatformWindow;

// Title and text are CP932.
void ShowVersionBox(PlatformWindow* window, const std::string& title, const std::string& text);

}  // namespace tessaroy
