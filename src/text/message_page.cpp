// Appending, laying out and drawing a message window's page.
#include "text/message_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/error_log.h"
#include "core/sjis.h"
#include "gfx/direct_draw_surface.h"
#include "platform/text_codec.h"
#include "script/system_data.h"

namespace tessaroy {

namespace {

// "■" in CP932: what an icon cell holds.
constexpr char kIconGlyph[3] = {'\x81', '\xA1', 0};

// The CP932 characters that may not begin a line: 、 。 」 ！ ？ ） 〕 ］ ｝ 〉 》 』 】.
bool NoLineStart(const TextCell& cell) {
    if (static_cast<unsigned char>(cell.ch[0]) != 0x81 || cell.ch[2] != 0) return false;
    switch (static_cast<unsigned char>(cell.ch[1])) {
        case 0x41:
        case 0x42:
        case 0x76:
        case 0x49:
        case 0x48:
        case 0x6A:
        case 0x6C:
        case 0x6E:
        case 0x70:
        case 0x72:
        case 0x74:
        case 0x78:
        case 0x7A:
            return true;
        default:
            return false;
    }
}

bool IsIconCell(const TextCell& cell) {
    return cell.iconFlag == 1 && std::memcmp(cell.ch, kIconGlyph, 3) == 0;
}

void FillCell(TextCell& cell, const FontRecord& font, std::string_view bytes) {
    cell = TextCell{};
    std::memcpy(cell.ch, bytes.data(), std::min<size_t>(bytes.size(), 2));
    bool lineBreak = bytes.size() == 1 && bytes[0] == '\n';
    const int32_t cellWidth = std::clamp(font.cellWidth, 0, kMaxCellSize);
    cell.width = lineBreak ? 0 : cellWidth * static_cast<int32_t>(bytes.size()) / 2;
    cell.height = std::clamp(font.cellHeight, 0, kMaxCellSize);
    cell.r = font.r;
    cell.g = font.g;
    cell.b = font.b;
}

// The ruby cells of one record over its base cell, whose line is still open (its cells get the
// line gap gap + 2 when it closes). The reading's cell count is its character count, so a
// half-width or odd-length reading keeps all its characters.
void LayoutRuby(MessagePage& page, const RubyRecord& ruby, const TextCell& base, int32_t gap) {
    size_t textLength = strnlen(ruby.text, sizeof ruby.text);
    std::vector<TextCharacter> chars =
        SplitCharacters(std::string_view(ruby.text, textLength), sizeof ruby.text);
    const int32_t m = static_cast<int32_t>(chars.size());
    const int32_t b = std::clamp(ruby.baseLength / 2, 0, kPageCells);
    const int32_t span = (base.width + 1) * b - 1;
    int32_t spread = 0, slack = 0;
    if (kRubyCellSize * m < span && m > 1) {
        slack = span - kRubyCellSize * m;
        if (slack > kRubyCellSize) slack -= kRubyCellSize;
        spread = slack / (m - 1);
    }
    for (int32_t j = 0; j < m; ++j) {
        if (page.rubyCellCount >= kPageRubyCells) {
            ErrorLog().Write(
                "LayoutPage: more than 64 ruby characters on one page; the rest are "
                "not shown");
            return;
        }
        TextCell& cell = page.rubyCells[page.rubyCellCount++];
        cell = TextCell{};
        std::memcpy(cell.ch, chars[static_cast<size_t>(j)].bytes.data(),
                    chars[static_cast<size_t>(j)].bytes.size());
        cell.width = kRubyCellSize;
        cell.height = kRubyCellSize;
        cell.x = base.x + span / 2 - (slack + kRubyCellSize * m) / 2 + j * (kRubyCellSize + spread);
        // The reading sits just above its base's glyphs (which leave about a 25th of their
        // height blank at the top), reaching into the line gap above and, on the first
        // line, the page's top margin; the base cells stay where the layout put them.
        cell.y = base.y + gap + 2 + base.height / 25 - kRubyCellSize;
        cell.r = cell.g = cell.b = 255;
    }
}

}  // namespace

int32_t AppendText(MessagePage& page, const FontRecord& font, std::string_view text,
                   const IconLookup& icons) {
    page.cellCount = std::clamp(page.cellCount, 0, kPageCells);
    // A full page takes nothing more and its layout stands: a script that loops without a pause
    // appends here many thousand times a frame, and the drop was logged when the page filled.
    if (page.cellCount >= kPageCells) return 0;
    int32_t appended = 0;
    bool full = false;
    for (size_t i = 0; i < text.size() && text[i] != 0;) {
        size_t next;
        std::string_view bytes;
        bool icon = false;
        int32_t iconIndex = -1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t close = c == '{' ? IconReferenceEnd(text, i) : std::string_view::npos;
        if (close != std::string_view::npos) {
            icon = true;
            if (icons) iconIndex = icons(text.substr(i + 1, close - i - 1));
            bytes = std::string_view(kIconGlyph, 2);
            next = close + 1;
        } else if (IsSjisLead(c)) {
            // A lead byte with nothing after it ends the text rather than take the terminator.
            if (i + 1 >= text.size() || text[i + 1] == 0) break;
            bytes = text.substr(i, 2);
            next = i + 2;
        } else {
            bytes = text.substr(i, 1);
            next = i + 1;
        }
        if (page.cellCount >= kPageCells) {
            full = true;
            break;
        }
        TextCell& cell = page.cells[page.cellCount++];
        FillCell(cell, font, bytes);
        if (icon) {
            cell.iconFlag = 1;
            cell.iconIndex =
                iconIndex >= 0 && iconIndex < kNoIcon ? static_cast<uint8_t>(iconIndex) : kNoIcon;
        }
        ++appended;
        i = next;
    }
    if (full) ErrorLog().Write("AppendText: the page holds 905 characters; the rest is dropped");
    LayoutPage(page, font);
    return appended;
}

int32_t LayoutPage(MessagePage& page, const FontRecord& font, int32_t right) {
    const int32_t count = std::clamp(page.cellCount, 0, kPageCells);
    const int32_t rubyCount = std::clamp(page.rubyCount, 0, kPageRubies);
    page.rubyCellCount = 0;
    // Sizes and origins come from saved records too; bounded, no sum below can overflow.
    const int32_t x0 = std::clamp(font.x0, -kMaxOrigin, kMaxOrigin);
    const int32_t y0 = std::clamp(font.y0, -kMaxOrigin, kMaxOrigin);
    int32_t x = x0, y = y0;
    int32_t n = 0, carry = 0, gap = 0, lines = 0;
    int32_t lineStart = 0, nextRuby = 0;
    int32_t placed = count;
    for (int32_t i = 0; i < count; ++i) {
        TextCell& cell = page.cells[i];
        cell.width = std::clamp(cell.width, 0, kMaxCellSize);
        cell.height = std::clamp(cell.height, 0, kMaxCellSize);
        cell.x = x;
        cell.y = y;
        const int32_t next = x + 1 + cell.width;
        const bool last = i + 1 == count;
        bool brk = false;
        if (CellIsBreak(cell)) {
            // A line that wrapped on its own absorbs the script's next line break, so text
            // written with its own breaks does not gain empty lines where it also wrapped.
            if (carry >= 1) {
                --carry;
                --n;
            } else {
                brk = true;
            }
        } else if (n > 22) {
            const TextCell* following = last ? nullptr : &page.cells[i + 1];
            bool held = following && (NoLineStart(*following) || IsIconCell(*following));
            if (!held || n > 25) {
                brk = true;
                ++carry;
            }
        }
        // Rubies whose base cell was passed (out of order in a damaged record) are skipped.
        while (nextRuby < rubyCount && page.rubies[nextRuby].firstCell < i) ++nextRuby;
        if (nextRuby < rubyCount && page.rubies[nextRuby].firstCell == i)
            LayoutRuby(page, page.rubies[nextRuby++], cell, gap);
        if (!brk && int64_t{cell.width} + next <= right && !last) {
            x = next;
            ++n;
            continue;
        }
        if (!brk) ++carry;
        gap += 2;
        int32_t height = 0;
        for (int32_t k = lineStart; k <= i; ++k) {
            page.cells[k].y = y + gap;
            height = std::max(height, page.cells[k].height);
        }
        y += height;
        x = x0;
        n = 0;
        lineStart = i + 1;
        if (++lines >= kPageLineLimit) {
            placed = i + 1;
            break;
        }
    }
    for (int32_t k = placed; k < count; ++k) page.cells[k].x = page.cells[k].y = kUnplaced;
    // Ruby cells of unplaced bases were never made; extents cover placed cells only.
    int32_t ew = 0, eh = 0;
    for (int32_t k = 0; k < placed; ++k) {
        ew = std::max(ew, page.cells[k].x + page.cells[k].width);
        eh = std::max(eh, page.cells[k].y + page.cells[k].height);
    }
    page.extentWidth = ew;
    page.extentHeight = eh;
    return placed;
}

void PageCellColour(const MessagePage& page, const TextCell& cell, const PageDrawContext& ctx,
                    int32_t allowRead, int32_t& r, int32_t& g, int32_t& b) {
    r = cell.r;
    g = cell.g;
    b = cell.b;
    if (ctx.system && page.speakerIndex >= 0 && page.speakerIndex < kSpeakerCount &&
        ctx.system->speakerColoursOn) {
        int32_t c = ctx.system->speakerColours[page.speakerIndex];
        r = c & 255;
        g = (c >> 8) & 255;
        b = (c >> 16) & 255;
    }
    ChooseTextColour(ctx.settings, ctx.lineAlreadyRead, allowRead, r, g, b);
}

void DrawPage(CDirectDrawSurface& surface, const MessagePage& page, int32_t dx, int32_t dy,
              int32_t allowRead, const PageDrawContext& ctx) {
    if (!ctx.renderer) return;
    const int64_t sw = surface.Width(), sh = surface.Height();
    auto inside = [&](const TextCell& c) {
        int64_t x = int64_t{dx} + c.x, y = int64_t{dy} + c.y;
        return c.width >= 0 && c.height >= 0 && x >= 0 && y >= 0 && x + c.width <= sw &&
               y + c.height <= sh;
    };
    ctx.renderer->SetWeight(ctx.settings.bold ? 10 : 0);
    const int32_t count = std::clamp(page.cellCount, 0, kPageCells);
    for (int32_t i = 0; i < count; ++i) {
        const TextCell& cell = page.cells[i];
        if (!CellPlaced(cell) || CellIsBreak(cell) || !inside(cell)) continue;
        const int32_t x = dx + cell.x, y = dy + cell.y;
        if (cell.iconFlag == 1) {
            if (cell.iconIndex != kNoIcon && ctx.drawIcon)
                ctx.drawIcon(surface, cell.iconIndex, x, y, cell.width * 1024 / 25);
            continue;
        }
        int32_t r, g, b;
        PageCellColour(page, cell, ctx, allowRead, r, g, b);
        std::string_view ch(cell.ch, strnlen(cell.ch, sizeof cell.ch));
        DrawStyledCharacter(*ctx.renderer, surface, ch, x, y, cell.width, cell.height, r, g, b,
                            ctx.settings);
    }
    const int32_t rubies = std::clamp(page.rubyCellCount, 0, kPageRubyCells);
    for (int32_t i = 0; i < rubies; ++i) {
        const TextCell& cell = page.rubyCells[i];
        if (!inside(cell)) continue;
        std::string_view ch(cell.ch, strnlen(cell.ch, sizeof cell.ch));
        DrawStyledCharacter(*ctx.renderer, surface, ch, dx + cell.x, dy + cell.y, kRubyCellSize,
                            kRubyCellSize, 255, 255, 255, ctx.settings);
    }
}

}  // namespace tessaroy
