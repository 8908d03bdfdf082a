// Runs the version box.
#include "ui/version_box.h"

#include "platform/dialog_script.h"
#include "platform/option_dialog_ui.h"
#include "platform/text_codec.h"
#include "platform/window.h"

namespace tessaroy {

// Converts title and text to UTF-8 once, then hands RunDialog callbacks that share one local flag,
// closed; the drawn button, a scripted ok and a cancel each set it.
void ShowVersionBox(PlatformWindow* window, const std::string& title, const std::string& text) {
    const std::string title8 = Cp932ToUtf8(title), text8 = Cp932ToUtf8(text);
    bool closed = false;
    DialogRun run;
    run.name = title8 + ": " + text8;
    run.draw = [&] {
        window->NoteUiText(title8 + text8);
        if (DrawVersionBoxUi(title8, text8)) closed = true;
    };
    run.afterFrame = [&] { return !closed; };
    // An action other than ok returns false and leaves the box open.
    run.scripted = [&](const DialogLine& line) {
        if (line.action != "ok") return false;
        closed = true;
        return true;
    };
    run.closed = [&] { return closed; };
    run.cancel = [&] { closed = true; };
    (void)RunDialog(window, run);
}

}  // namespace tessaroy
