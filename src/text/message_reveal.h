// Revealing a page one character at a time at the text speed. The reveal only decides which
// cells appear in a frame; the window drawer copies each such cell's rectangle from the text
// layer to the window and the screen. It is not part of the saved story.
#pragma once

#include <cstdint>
#include <vector>

#include "script/script_state.h"

// Where the text layer draws a page inside the window's text surface.

namespace tessaroy {

constexpr int32_t kTextLayerOffset = 30;

struct RevealCell {
    bool shown = false;  // revealed
    bool drawn = false;  // copied onto the window
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct RevealState {
    std::vector<RevealCell> cells;
    uint32_t lastStep = 0;
    int32_t interval = 0;
    int32_t next = 0;  // next cell to reveal
    int32_t count = 0;
    bool active = false;
};

// The interval between characters for a text speed option: speed x 5 ms; 0 shows at once.
inline int32_t RevealInterval(int32_t textSpeed) {
    return textSpeed <= 0 ? 0 : (textSpeed > 1000 ? 5000 : textSpeed * 5);
}

// Prepares revealing cells first..count-1 of the placed cells (those before first were shown
// already). An interval of 0 or less reveals every cell at once. now is GetTime().
void StartReveal(RevealState& state, const MessagePage& page, int32_t first, int32_t interval,
                 uint32_t now);

// Nothing revealed: the window shows no text until a reveal starts.
void ResetReveal(RevealState& state);

// One frame: appends to toDraw every cell revealed but not yet drawn and marks them drawn;
// then, when more than the interval has passed since the last step and cells remain, reveals
// the next one. Answers true once the last cell has been drawn (the window then waits).
bool StepReveal(RevealState& state, uint32_t now, std::vector<int32_t>& toDraw);

// Everything revealed and to be drawn in the next step (a click during the reveal, skipping).
void FinishReveal(RevealState& state);

inline bool RevealDone(const RevealState& state) {
    return state.active && state.next >= state.count &&
           (state.count == 0 || state.cells[static_cast<size_t>(state.count - 1)].drawn);
}

}  // namespace tessaroy
