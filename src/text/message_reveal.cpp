// The character-by-character reveal of a page and the regions each cell brings onto the window.
#include "text/message_reveal.h"

#include <algorithm>

#include "text/message_page.h"

namespace tessaroy {

namespace {

struct Line {
    int32_t first = 0, last = 0;  // cells
    int32_t top = 0;              // row of the surface
};

int32_t Clamp(int64_t v, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi));
}

// A column moved to the region edge below it, nearest to it or above it.
int64_t EdgeBelow(const RevealState& s, int64_t x) {
    const int64_t d = x - s.columnBase;
    const int64_t q =
        d >= 0 ? d / kRevealColumnStep : -((-d + kRevealColumnStep - 1) / kRevealColumnStep);
    return s.columnBase + q * kRevealColumnStep;
}
int64_t EdgeNearest(const RevealState& s, int64_t x) {
    return EdgeBelow(s, x + kRevealColumnStep / 2);
}
int64_t EdgeAbove(const RevealState& s, int64_t x) {
    return EdgeBelow(s, x + kRevealColumnStep - 1);
}

// Column where cell k's region begins on its line: the line's first cell from the left edge.
int32_t ColumnStart(const RevealState& s, const MessagePage& page, const Line& line, int32_t k) {
    return k == line.first
               ? 0
               : Clamp(EdgeNearest(s, int64_t{page.cells[k].x} + kTextLayerOffset), s.width);
}
int32_t ColumnEnd(const RevealState& s, const MessagePage& page, const Line& line, int32_t k) {
    return k == line.last ? s.width : ColumnStart(s, page, line, k + 1);
}

void Assign(RevealState& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int16_t owner) {
    for (int32_t y = y0; y < y1; ++y)
        std::fill_n(s.owner.begin() + static_cast<ptrdiff_t>(y) * s.width + x0, x1 - x0, owner);
}

}  // namespace

void ResetReveal(RevealState& state) {
    state.cells.clear();
    state.lastStep = 0;
    state.interval = 0;
    state.next = state.first = state.count = 0;
    state.active = false;
}

void StartReveal(RevealState& state, const MessagePage& page, int32_t first, int32_t interval,
                 uint32_t now, int32_t width, int32_t height, int32_t columnBase) {
    ResetReveal(state);
    state.columnBase = columnBase;
    int32_t count = std::clamp(page.cellCount, 0, kPageCells);
    // Cells past the page's last line are never shown, so the reveal ends before them.
    while (count > 0 && !CellPlaced(page.cells[count - 1])) --count;
    state.count = count;
    state.width = std::max(0, width);
    state.height = std::max(0, height);
    state.owner.assign(static_cast<size_t>(state.width) * static_cast<size_t>(state.height),
                       RevealState::kShownAtOnce);
    state.cells.assign(static_cast<size_t>(count), RevealCell{});

    // Lines are the runs of cells sharing a row; each owns the band of rows down to the next
    // line (the first from the top edge, the last to the bottom edge), split into columns at
    // the cells' left edges.
    std::vector<Line> lines;
    for (int32_t i = 0; i < count; ++i) {
        if (lines.empty() || page.cells[i].y != page.cells[lines.back().first].y)
            lines.push_back(
                {i, i, Clamp(int64_t{page.cells[i].y} + kTextLayerOffset, state.height)});
        lines.back().last = i;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        const int32_t y0 = l == 0 ? 0 : line.top;
        const int32_t y1 = l + 1 == lines.size() ? state.height : lines[l + 1].top;
        for (int32_t k = line.first; k <= line.last; ++k)
            Assign(state, ColumnStart(state, page, line, k), y0, ColumnEnd(state, page, line, k),
                   y1, static_cast<int16_t>(k));
    }
    // A ruby character above a line (with its shadow and outline) comes with the base cell
    // beneath its centre, not with the line above whose band it lies in.
    const int32_t rubies = std::clamp(page.rubyCellCount, 0, kPageRubyCells);
    for (int32_t r = 0; r < rubies; ++r) {
        const TextCell& ruby = page.rubyCells[r];
        const int64_t rx = int64_t{ruby.x} + kTextLayerOffset,
                      ry = int64_t{ruby.y} + kTextLayerOffset;
        auto below = std::find_if(lines.begin(), lines.end(),
                                  [&](const Line& line) { return line.top > ry; });
        if (below == lines.end()) continue;
        const int32_t centre = Clamp(rx + kRubyCellSize / 2, std::max(0, state.width - 1));
        int32_t base = below->first;
        while (base < below->last && ColumnEnd(state, page, *below, base) <= centre) ++base;
        Assign(state, Clamp(EdgeBelow(state, rx - 1), state.width), Clamp(ry - 1, state.height),
               Clamp(EdgeAbove(state, rx + kRubyCellSize + 2), state.width),
               std::min(Clamp(ry + kRubyCellSize + 2, state.height), below->top),
               static_cast<int16_t>(base));
    }

    // Each cell's box around what it owns.
    std::vector<int32_t> box(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
        box[size_t(i) * 4 + 0] = state.width;
        box[size_t(i) * 4 + 1] = state.height;
        box[size_t(i) * 4 + 2] = box[size_t(i) * 4 + 3] = 0;
    }
    for (int32_t y = 0; y < state.height; ++y) {
        const int16_t* row = state.owner.data() + static_cast<size_t>(y) * state.width;
        for (int32_t x = 0; x < state.width;) {
            const int16_t o = row[x];
            int32_t end = x + 1;
            while (end < state.width && row[end] == o) ++end;
            if (o >= 0) {
                int32_t* b = &box[size_t(o) * 4];
                b[0] = std::min(b[0], x);
                b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], end);
                b[3] = std::max(b[3], y + 1);
            }
            x = end;
        }
    }
    first = std::clamp(first, 0, count);
    for (int32_t i = 0; i < count; ++i) {
        RevealCell& c = state.cells[static_cast<size_t>(i)];
        const int32_t* b = &box[size_t(i) * 4];
        if (b[0] < b[2]) {
            c.x = b[0];
            c.y = b[1];
            c.width = b[2] - b[0];
            c.height = b[3] - b[1];
        }
        if (i < first) c.shown = c.drawn = true;
    }
    state.interval = std::max(0, interval);
    state.first = first;
    state.next = first;
    state.lastStep = now;
    state.active = true;
    if (state.interval == 0) FinishReveal(state);
}

void ShowAtOnce(RevealState& state, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t x0 = Clamp(EdgeBelow(state, x), state.width), y0 = Clamp(y, state.height);
    const int32_t x1 = Clamp(EdgeAbove(state, int64_t{x} + w), state.width);
    const int32_t y1 = Clamp(int64_t{y} + h, state.height);
    if (x0 < x1) Assign(state, x0, y0, x1, y1, RevealState::kShownAtOnce);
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
