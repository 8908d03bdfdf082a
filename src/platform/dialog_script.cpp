// The queue of scripted dialog lines and the dialog runner over it.
#include "platform/dialog_script.h"

#include <SDL.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/window.h"

namespace tessaroy {

namespace {

// Keeps a mutex-guarded queue of scripted lines and plays it into the dialog that is running.
// RunDialog has two paths: headless, it takes lines in a loop until the dialog closes or the queue
// is empty; with a window, it takes them from the callback it gives RunModal. The lock covers
// single queue operations and is not held while a dialog's own handlers run.
std::mutex g_lock;
std::deque<DialogLine> g_lines;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

void Report(const std::string& name, const DialogLine* line) {
    if (line)
        std::fprintf(stderr, "dialog: %s: %s %s\n", name.c_str(), line->action.c_str(),
                     line->argument.c_str());
    else
        std::fprintf(stderr, "dialog: %s\n", name.c_str());
}

}  // namespace

// For example, "  Click OK now " gives the action "click" and the argument "OK now"; blank text
// gives two empty strings.
DialogLine ParseDialogLine(std::string_view text) {
    text = Trim(text);
    size_t space = 0;
    while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
    DialogLine line;
    line.action = std::string(text.substr(0, space));
    for (char& c : line.action) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    line.argument = std::string(Trim(text.substr(space)));
    return line;
}

void QueueDialogLine(std::string_view text) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_lines.push_back(ParseDialogLine(text));
}

// The test and the removal share one lock, so two callers cannot take the same line.
std::optional<DialogLine> TakeDialogLine() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_lines.empty()) return std::nullopt;
    DialogLine line = std::move(g_lines.front());
    g_lines.pop_front();
    return line;
}

bool DialogLineWaiting() {
    std::lock_guard<std::mutex> hold(g_lock);
    return !g_lines.empty();
}

void ClearDialogLines() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_lines.clear();
}

bool RunDialog(PlatformWindow* window, const DialogRun& run) {
    auto apply = [&](const DialogLine& line) {
        // Reached only headless, since the window path handles "wait" itself.
        if (line.action == "wait") return;
        if (!run.scripted(line))
            std::fprintf(stderr, "dialog: %s: unknown action %s\n", run.name.c_str(),
                         line.action.c_str());
    };
    if (IsHeadless() || !window) {
        if (!IsHeadless()) return false;
        Report(run.name, nullptr);
        // Asked before each take, so lines after the one that closes the dialog stay queued for
        // the next dialog.
        while (!run.closed()) {
            std::optional<DialogLine> line = TakeDialogLine();
            if (!line) {
                run.cancel();
                break;
            }
            Report(run.name, &*line);
            apply(*line);
        }
        return true;
    }
    uint32_t holdUntil = 0;
    SDL_StartTextInput();
    const bool shown = window->RunModal(run.draw, [&] {
        if (!run.afterFrame()) return false;
        // The signed difference is negative while a hold lasts: at tick 1400 with holdUntil 1500
        // it is -100, and no line is taken.
        if (static_cast<int32_t>(SDL_GetTicks() - holdUntil) < 0) return true;
        if (std::optional<DialogLine> line = TakeDialogLine()) {
            if (line->action == "wait") {
                // Stays 0 when the argument does not start with a number or the number is too
                // large, so such a wait holds nothing.
                uint32_t ms = 0;
                std::from_chars(line->argument.data(),
                                line->argument.data() + line->argument.size(), ms);
                holdUntil = SDL_GetTicks() + ms;
            } else {
                apply(*line);
            }
        }
        // The line just applied may have closed the dialog, so this is asked after it, in the same
        // frame.
        return !run.closed();
    });
    SDL_StopTextInput();
    return shown;
}

}  // namespace tessaroy
