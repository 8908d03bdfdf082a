// Scripted input for runs without a player: a text file of "FRAME EVENT ARGS" lines turned into
// the window messages a player's mouse and keyboard would have produced, each due before the
// frame it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

struct ScriptedMessage {
    ScriptedMessage() = default;
    ScriptedMessage(uint32_t f, uint32_t m, uintptr_t w, intptr_t l, std::string d = {})
        : frame(f), message(m), wParam(w), lParam(l), dialog(std::move(d)) {}
    uint32_t frame = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    // A "dialog" line (message 0): what a dialog that opens is told to do.
    std::string dialog;
    // A "clock" line (message 0): where the frame's sleeps ended in the recorded session; a
    // "start" line: the time the recorded session's clock started at.
    std::vector<uint32_t> clock;
    bool clockStart = false;
    bool operator==(const ScriptedMessage&) const = default;
};

// The messages in file order (which is frame order: a line for an earlier frame after a later
// one is an error). On an error returns nullopt and sets *error to "line N: reason".
std::optional<std::vector<ScriptedMessage>> ParseInputScript(std::string_view text,
                                                             std::string* error);

// RETURN, ESCAPE, SPACE, CONTROL, SHIFT, UP, DOWN, LEFT, RIGHT, PRIOR, NEXT, DELETE, F1..F12,
// letters and digits (any case); 0 for an unknown name.
uint32_t VirtualKeyFromName(std::string_view name);

}  // namespace tessaroy
