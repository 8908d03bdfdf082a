// Feeds arbitrary bytes to the message page: the first 16 bytes set the font (cell size and
// origin) and a damaged ruby record, the rest is appended as text lines split at '|', with some
// lines given as ruby bases. Afterwards every placed cell must lie on one of the 30 lines and
// every count inside its array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "script/script_state.h"
#include "text/message_page.h"
#include "text/message_reveal.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    auto state = std::make_unique<ScriptState>();
    ResetScriptState(*state);
    MessagePage& page = state->pages[0];
    FontRecord font = state->fonts[0];
    int32_t v[4];
    std::memcpy(v, data, sizeof v);
    font.cellWidth = v[0];
    font.cellHeight = v[1];
    font.x0 = v[2] % 50;
    font.y0 = v[3] % 50;
    std::string_view text(reinterpret_cast<const char*>(data + 16), size - 16);
    IconLookup icons = [](std::string_view name) { return static_cast<int32_t>(name.size()) - 1; };
    int line = 0;
    while (!text.empty()) {
        size_t bar = text.find('|');
        std::string_view part = text.substr(0, bar);
        if (line++ % 3 == 2 && page.rubyCount < kPageRubies) {
            RubyRecord& r = page.rubies[page.rubyCount++];
            r.firstCell = page.cellCount;
            std::memset(r.text, 0, sizeof r.text);
            std::memcpy(r.text, part.data(), std::min<size_t>(part.size(), 15));
            r.baseLength = static_cast<int32_t>(part.size());
        }
        AppendText(page, font, part, icons);
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    if (page.cellCount < 0 || page.cellCount > kPageCells) std::abort();
    if (page.rubyCellCount < 0 || page.rubyCellCount > kPageRubyCells) std::abort();
    int32_t placed = LayoutPage(page, font);
    for (int32_t i = 0; i < placed; ++i)
        if (!CellPlaced(page.cells[i])) std::abort();
    for (int32_t i = placed; i < page.cellCount; ++i)
        if (CellPlaced(page.cells[i])) std::abort();
    RevealState reveal;
    StartReveal(reveal, page, v[0] % 1000, 0, 0, 800, 180);
    // Every pixel of the surface belongs to a cell of the reveal or is shown at once.
    for (int16_t owner : reveal.owner)
        if (owner < RevealState::kShownAtOnce || owner >= reveal.count) std::abort();
    std::vector<int32_t> cells;
    StepReveal(reveal, 1, cells);
    if (static_cast<int32_t>(cells.size()) > placed) std::abort();
    return 0;
}
