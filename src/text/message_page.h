// A message window's page: story text appended as character cells, laid out into at most 30
// lines of about 24 characters with closing punctuation kept on its line, ruby readings spread
// over their base, and the page drawn with the glyph renderer. The page lives in the story
// record, so everything here works on the fixed-size record and keeps within its arrays.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "script/script_state.h"
#include "text/text_draw.h"

namespace tessaroy {

class CDirectDrawSurface;
class DataTables;
struct SystemData;

constexpr int32_t kPageLineLimit = 30;
constexpr int32_t kLayoutRight = 800;
constexpr int32_t kRubyCellSize = 11;
constexpr uint8_t kNoIcon = 255;
// Bounds on what saved records may set: cell sizes and the layout's origin.
constexpr int32_t kMaxCellSize = 4096;
constexpr int32_t kMaxOrigin = 100000;
// Where a cell that did not fit the page's lines sits: far outside any surface, so neither
// drawing nor revealing reaches it.
constexpr int32_t kUnplaced = -0x1000000;

// Icon name to icon index (or -1 when the list has no such icon).
using IconLookup = std::function<int32_t(std::string_view name)>;

// Appends each character of text as a cell after the last one and lays the page out again.
// "{name}" becomes one full-width icon cell ("■"). A page holds at most 905 cells: characters
// beyond that are dropped and reported. Answers the number of cells appended.
int32_t AppendText(MessagePage& page, const FontRecord& font, std::string_view text,
                   const IconLookup& icons = {});

// Places every cell and ruby cell, from the font's origin, right limit `right`. Cells after the
// 30th line get kUnplaced. Answers the number of placed cells (they are the first ones).
int32_t LayoutPage(MessagePage& page, const FontRecord& font, int32_t right = kLayoutRight);

inline bool CellPlaced(const TextCell& cell) {
    return cell.x != kUnplaced;
}
inline bool CellIsBreak(const TextCell& cell) {
    return cell.ch[0] == '\n' && cell.ch[1] == 0;
}

// What drawing a page needs besides the page.
struct PageDrawContext {
    CTextDraw* renderer = nullptr;
    TextSettings settings;
    const SystemData* system = nullptr;  // speaker colours; may be null
    bool lineAlreadyRead = false;        // the story's note that the text shown had been read
    // Draws an icon cell's picture at (x, y) scaled by zoom / 1024; may be empty.
    std::function<void(CDirectDrawSurface&, uint8_t icon, int32_t x, int32_t y, int32_t zoom)>
        drawIcon;
};

// The colour a cell of this page is drawn in.
void PageCellColour(const MessagePage& page, const TextCell& cell, const PageDrawContext& ctx,
                    int32_t allowRead, int32_t& r, int32_t& g, int32_t& b);

// Draws every placed cell whose box lies inside the surface at (dx + x, dy + y), then the ruby
// cells in white at 11 x 11.
void DrawPage(CDirectDrawSurface& surface, const MessagePage& page, int32_t dx, int32_t dy,
              int32_t allowRead, const PageDrawContext& ctx);

}  // namespace tessaroy
