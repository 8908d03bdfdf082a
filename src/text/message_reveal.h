// Revealing a page one character at a time at the text speed. The reveal decides which cells
// appear in a frame and which pixels of the window's text surface each cell brings: the surface
// is cut into disjoint regions, one per cell (its columns of its line's band, and the boxes of
// the ruby characters above it), so that every pixel is copied and composed onto the screen
// exactly once and a revealed page ends equal to the same page drawn whole. Region edges fall
// on every eighth column from where the window's rows start on the screen: the blend works on
// groups of eight bytes from a row's start, and a group blended in two parts would come out
// different from the same group blended at once. It is not part of the saved story.
#pragma once

#include <cstdint>
#include <vector>

#include "script/script_state.h"

namespace tessaroy {

// Where the text layer draws a page inside the window's text surface.
constexpr int32_t kTextLayerOffset = 30;

struct RevealCell {
    bool shown = false;  // revealed
    bool drawn = false;  // copied onto the window
    // The box around the pixels the cell owns (width 0 when it owns none).
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct RevealState {
    // The owner of each pixel of the text surface: a cell index, or kShownAtOnce.
    static constexpr int16_t kShownAtOnce = -1;
    std::vector<RevealCell> cells;
    std::vector<int16_t> owner;
    int32_t width = 0, height = 0;  // of the text surface
    int32_t columnBase = 0;         // where the rows start on the screen; region edges from it
    uint32_t lastStep = 0;
    int32_t interval = 0;
    int32_t next = 0;  // next cell to reveal
    int32_t first = 0;
    int32_t count = 0;
    bool active = false;

    int16_t OwnerAt(int32_t x, int32_t y) const {
        return owner[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The interval between characters for a text speed option: speed x 5 ms; 0 shows at once.
inline int32_t RevealInterval(int32_t textSpeed) {
    return textSpeed <= 0 ? 0 : (textSpeed > 1000 ? 5000 : textSpeed * 5);
}

// Region edges are this many columns apart.
constexpr int32_t kRevealColumnStep = 8;

// Prepares revealing cells first..count-1 of the placed cells (those before first were shown
// already) on a text surface of width x height, the page drawn at kTextLayerOffset, whose rows
// are composed onto the screen from column columnBase. An interval of 0 or less reveals every
// cell at once. now is GetTime().
void StartReveal(RevealState& state, const MessagePage& page, int32_t first, int32_t interval,
                 uint32_t now, int32_t width, int32_t height, int32_t columnBase = 0);

// The pixels of a rectangle (widened to region edges) are shown with the cells before first
// (a name plate).
void ShowAtOnce(RevealState& state, int32_t x, int32_t y, int32_t w, int32_t h);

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

// Calls run(y, x0, x1) for each row run [x0, x1) of the rectangle whose pixels' owners satisfy
// keep(owner). The rectangle is clipped to the surface.
template <typename Keep, typename Run>
void ForEachOwnedRun(const RevealState& state, int32_t x, int32_t y, int32_t w, int32_t h,
                     Keep keep, Run run) {
    const int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int64_t xe = int64_t{x} + w, ye = int64_t{y} + h;
    const int32_t x1 = xe > state.width ? state.width : static_cast<int32_t>(xe);
    const int32_t y1 = ye > state.height ? state.height : static_cast<int32_t>(ye);
    for (int32_t row = y0; row < y1; ++row) {
        int32_t start = -1;
        for (int32_t col = x0; col < x1; ++col) {
            const bool in = keep(state.OwnerAt(col, row));
            if (in && start < 0) start = col;
            if (!in && start >= 0) {
                run(row, start, col);
                start = -1;
            }
        }
        if (start >= 0) run(row, start, x1);
    }
}

}  // namespace tessaroy
