// Scripted answers to dialogs: the input file's "dialog" lines (an action and its argument, in
// UTF-8) wait here in file order until a dialog opens. Headless, a dialog is driven by the
// lines waiting when it opens and ends (as if cancelled) when they run out; with a window the
// lines are played one per UI frame first and the player has the dialog after them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaroy {

class PlatformWindow;

struct DialogLine {
    std::string action;    // the first word, lower case
    std::string argument;  // the rest of the line, trimmed
};

// Splits "ACTION ARGUMENT..." (the action's case folded).
DialogLine ParseDialogLine(std::string_view text);
void QueueDialogLine(std::string_view text);
std::optional<DialogLine> TakeDialogLine();
bool DialogLineWaiting();
void ClearDialogLines();

// What a dialog runner gives to RunDialog.
struct DialogRun {
    // One UI frame of drawing, then what the player did (false: the dialog ends).
    std::function<void()> draw;
    std::function<bool()> afterFrame;
    // A scripted line; false when the dialog does not know it (reported, and skipped).
    std::function<bool(const DialogLine&)> scripted;
    // True once the dialog has ended (after a scripted line).
    std::function<bool()> closed;
    // Ends the dialog as its close box does.
    std::function<void()> cancel;
    std::string name;  // for the headless report, UTF-8
};

// Runs a modal dialog as described above. Headless, writes "dialog: NAME" to standard error
// when it opens and "dialog: NAME: ACTION ARGUMENT" for each line it takes. The line
// "wait MS" holds the dialog that long on a window (it is skipped headless). False when the
// dialog could not be shown at all (no window and not headless).
bool RunDialog(PlatformWindow* window, const DialogRun& run);

}  // namespace tessaroy
