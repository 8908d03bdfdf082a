// The character-by-character reveal of a page.
#include "text/message_reveal.h"

#include <algorithm>

#include "text/message_page.h"

namespace tessaroy {

void ResetReveal(RevealState& state) {
    state = RevealState{};
}

void StartReveal(RevealState& state, const MessagePage& page, int32_t first, int32_t interval,
                 uint32_t now) {
    ResetReveal(state);
    int32_t count = std::clamp(page.cellCount, 0, kPageCells);
    // Cells past the page's last line are never shown, so the reveal ends before them.
    while (count > 0 && !CellPlaced(page.cells[count - 1])) --count;
    state.count = count;
    state.cells.resize(static_cast<size_t>(count));
    first = std::clamp(first, 0, count);
    for (int32_t i = 0; i < count; ++i) {
        RevealCell& c = state.cells[static_cast<size_t>(i)];
        const TextCell& cell = page.cells[i];
        c.x = cell.x + kTextLayerOffset;
        c.y = cell.y + kTextLayerOffset;
        c.width = cell.width + 2;
        c.height = cell.height + 2;
        if (i < first) c.shown = c.drawn = true;
    }
    state.interval = std::max(0, interval);
    state.next = first;
    state.lastStep = now;
    state.active = true;
    if (state.interval == 0) FinishReveal(state);
}

void FinishReveal(RevealState& state) {
    for (int32_t i = state.next; i < state.count; ++i)
        state.cells[static_cast<size_t>(i)].shown = true;
    state.next = state.count;
}

bool StepReveal(RevealState& state, uint32_t now, std::vector<int32_t>& toDraw) {
    if (!state.active) return false;
    for (int32_t i = 0; i < state.count; ++i) {
        RevealCell& c = state.cells[static_cast<size_t>(i)];
        if (c.shown && !c.drawn) {
            toDraw.push_back(i);
            c.drawn = true;
        }
    }
    // The difference stays right across the wrap of the millisecond clock.
    if (state.next < state.count && now - state.lastStep > static_cast<uint32_t>(state.interval)) {
        state.cells[static_cast<size_t>(state.next++)].shown = true;
        state.lastStep = now;
    }
    return RevealDone(state);
}

}  // namespace tessaroy
