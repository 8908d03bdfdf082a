// The message window's page: text into cells and lines, closing punctuation, icons, the line
// limit and the cell caps, ruby placement, drawing, and the reveal over frames of the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "effects/surface_ops.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "script/data_tables.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "script/script_state.h"
#include "script/system_data.h"
#include "support/cp932_text.h"
#include "text/auto_advance.h"
#include "text/mes_win_draw.h"
#include "text/message_page.h"
#include "text/message_reveal.h"
#include "text/page_appender.h"

using namespace tessaroy;

namespace {

// White 25-pixel cells laid out from a zero origin, so the expected coordinates are plain sums: a
// full-width cell starts every 26 pixels (25 and a 1-pixel gap), a half-width one every 13 (25 / 2
// cut to 12, and the gap).
FontRecord DefaultFont() {
    FontRecord f{};
    f.r = f.g = f.b = 255;
    f.cellWidth = f.cellHeight = 25;
    return f;
}

// Copies whole encoded strings, so a two-byte character stays intact: 30 copies of one full-width
// character are 60 bytes but 30 cells.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Owns a complete script state and clears its page 0. The neighbouring pages exist as well, which
// lets the limit test look for writes past the end of page 0. The reference from page() is good
// for as long as this object lives.
struct Page {
    std::unique_ptr<ScriptState> state = std::make_unique<ScriptState>();
    Page() {
        ResetScriptState(*state);
        ClearPage(page());
    }
    MessagePage& page() { return state->pages[0]; }
};

// Line l (0-based) of 25-pixel cells: y = 25 l + 2 (l + 1).
int LineY(int l) {
    return 25 * l + 2 * (l + 1);
}

TEST(MessagePageLayout, CellsOfTextTable) {
    struct Pos {
        int cell, x, y, width;
    };
    struct Case {
        const char* what;
        std::string text;
        int count;
        std::vector<Pos> expect;
    } cases[] = {
        {"two full-width", GameText("あい"), 2, {{0, 0, 2, 25}, {1, 26, 2, 25}}},
        {"half-width are half as wide", "ab", 2, {{0, 0, 2, 12}, {1, 13, 2, 12}}},
        {"a break starts a line",
         GameText("あ") + "\n" + GameText("い"),
         3,
         {{1, 26, 2, 0}, {2, 0, LineY(1), 25}}},
        {"30 plain characters break after the 24th",
         Repeat(GameText("あ"), 30),
         30,
         {{23, 23 * 26, 2, 25}, {24, 0, LineY(1), 25}, {29, 5 * 26, LineY(1), 25}}},
        {"a full stop after the 24th stays",
         Repeat(GameText("あ"), 24) + GameText("。い"),
         26,
         {{24, 24 * 26, 2, 25}, {25, 0, LineY(1), 25}}},
        {"closing punctuation holds a line to 27 at most",
         Repeat(GameText("あ"), 23) + Repeat(GameText("」"), 6),
         29,
         {{26, 26 * 26, 2, 25}, {27, 0, LineY(1), 25}}},
        {"a break right after a wrap makes no empty line",
         Repeat(GameText("あ"), 24) + "\n" + GameText("い"),
         26,
         {{24, 0, LineY(1), 0}, {25, 1, LineY(1), 25}}},
        // A wrapped line takes the next break with it even after more text: pages written
        // for this layout rely on it.
        {"a wrap absorbs the next break",
         Repeat(GameText("あ"), 30) + "\n" + GameText("い"),
         32,
         {{30, 6 * 26, LineY(1), 0}, {31, 6 * 26 + 1, LineY(1), 25}}},
        {"a lone lead byte at the end ends the text", GameText("あ") + "\x82", 1, {{0, 0, 2, 25}}},
        {"a lead byte before a terminator ends the text there",
         std::string("a\x82\0b", 4),
         1,
         {{0, 0, 2, 12}}},
        {"text ends at a terminator", std::string("ab\0cd", 5), 2, {{1, 13, 2, 12}}},
        {"an open brace without its close is a character", "{ab", 3, {{0, 0, 2, 12}}},
    };
    for (const Case& c : cases) {
        Page p;
        AppendText(p.page(), DefaultFont(), c.text);
        EXPECT_EQ(p.page().cellCount, c.count) << c.what;
        for (const Pos& e : c.expect) {
            const TextCell& cell = p.page().cells[e.cell];
            EXPECT_EQ(cell.x, e.x) << c.what << " cell " << e.cell;
            EXPECT_EQ(cell.y, e.y) << c.what << " cell " << e.cell;
            EXPECT_EQ(cell.width, e.width) << c.what << " cell " << e.cell;
            EXPECT_EQ(cell.height, 25) << c.what;
        }
    }
}

// The wrap falls inside the second append: cells 8 to 11 finish the first line and cells 12 to 15
// go to the next, which works only if an append takes the cells already on the page into account.
TEST(MessagePageLayout, WideCellsWrapBeforeTheRightEdgeAndLaterAppendsRelayout) {
    Page p;
    FontRecord f = DefaultFont();
    f.cellWidth = 65;  // WinFontSize 40, 0
    f.r = 10;
    f.x0 = 5;
    f.y0 = 7;
    AppendText(p.page(), f, Repeat(GameText("あ"), 8));
    AppendText(p.page(), f, Repeat(GameText("あ"), 8));
    // A cell stays on the line while the one after it would still end inside 800.
    const int perLine = 12;  // x = 5 + 66 i; cell i + 1 fits while 5 + 66 i + 131 <= 800
    // Cell 10 ends its look-ahead at 5 + 660 + 131 = 796, so cell 11 still fits. From cell 11 the
    // sum is 862, past 800, and cell 12 starts a line.
    EXPECT_EQ(p.page().cells[perLine - 1].y, 7 + 2);
    EXPECT_EQ(p.page().cells[perLine].x, 5);
    EXPECT_EQ(p.page().cells[perLine].y, 7 + 25 + 4);
    EXPECT_EQ(p.page().cells[15].r, 10);
    // Extents are right and bottom edges measured from the page's zero, not from the font's
    // origin, so x0 and y0 are part of them: 5 + 726 + 65 = 796 wide, and 7 + 29 + 25 = 61 high.
    EXPECT_EQ(p.page().extentWidth, 5 + 66 * (perLine - 1) + 65);
    EXPECT_EQ(p.page().extentHeight, 7 + 25 + 4 + 25);
}

// An icon reference in braces becomes one cell holding a square character, with the looked-up
// index beside it. An unknown name still takes a cell: 24 characters, the star, one character and
// the unknown icon make 27.
TEST(MessagePageLayout, IconsBecomeFullWidthCellsAndHoldTheLine) {
    Page p;
    // The lookup gets the name without its braces and answers -1 for a name it does not know.
    IconLookup icons = [](std::string_view name) { return name == "star" ? 3 : -1; };
    AppendText(p.page(), DefaultFont(),
               Repeat(GameText("あ"), 24) + "{star}" + GameText("い") + "{none}", icons);
    ASSERT_EQ(p.page().cellCount, 27);
    const TextCell& star = p.page().cells[24];
    EXPECT_EQ(std::string(star.ch), GameText("■"));
    EXPECT_EQ(star.iconFlag, 1);
    EXPECT_EQ(star.iconIndex, 3);
    EXPECT_EQ(star.width, 25);
    EXPECT_EQ(star.y, 2);  // an icon may not begin a line either
    // The star was held at the end of the first line, so the wrap it put off happens at the
    // ordinary character after it.
    EXPECT_EQ(p.page().cells[25].y, LineY(1));
    EXPECT_EQ(p.page().cells[26].iconIndex, kNoIcon);

    // Only a "}" of its own closes a reference: the trail byte of "マ" is 0x7D.
    Page q;
    // The name is compared in the game's encoding. A byte-wise search for the closing brace would
    // stop inside the first character of this name, and the lookup would then fail.
    IconLookup named = [](std::string_view name) { return name == GameText("マル") ? 7 : -1; };
    AppendText(q.page(), DefaultFont(), "{" + GameText("マル") + "}" + GameText("マ"), named);
    ASSERT_EQ(q.page().cellCount, 2);
    EXPECT_EQ(q.page().cells[0].iconIndex, 7);
    EXPECT_EQ(std::string(q.page().cells[1].ch), GameText("マ"));
}

// A script that loops without a pause keeps appending to a page that is full: each append must
// cost nothing and log nothing more (the drop was logged when the page filled).
TEST(MessagePageLimits, AFullPageTakesNothingMoreAndLogsItsDropOnce) {
    Page p;
    FontRecord f = DefaultFont();
    AppendText(p.page(), f, Repeat(GameText("あ"), kPageCells + 5));
    ASSERT_EQ(p.page().cellCount, kPageCells);
    EXPECT_NE(ErrorLog().LastMessage().find("905"), std::string::npos);
    const TextCell last = p.page().cells[kPageCells - 1];
    ErrorLog().Write("after the page filled");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AppendText(p.page(), f, GameText("い")), 0);
    EXPECT_EQ(ErrorLog().LastMessage(), "after the page filled");
    EXPECT_EQ(p.page().cellCount, kPageCells);
    EXPECT_EQ(std::memcmp(&last, &p.page().cells[kPageCells - 1], sizeof last), 0);
}

// Fills a page far beyond both limits. The cell cap stops storage and the line limit stops
// placement, so a full page can hold cells that are stored but have no position.
TEST(MessagePageLimits, AnOverlongPageStopsAt905CellsAnd30Lines) {
    Page p;
    // Byte image of page 1, which directly follows page 0 in the array: a write past the last cell
    // or field of page 0 would change it.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&p.state->pages[1]),
                                      reinterpret_cast<uint8_t*>(&p.state->pages[1] + 1));
    FontRecord f = DefaultFont();
    // 50 appends of 30 characters and a break would need 1550 cells, well above the 905 a page
    // has.
    for (int i = 0; i < 50; ++i) AppendText(p.page(), f, Repeat(GameText("あ"), 30) + "\n");
    EXPECT_EQ(p.page().cellCount, kPageCells);
    EXPECT_EQ(std::memcmp(before.data(), &p.state->pages[1], before.size()), 0);
    // 30 lines of 24 characters and nothing after them.
    int placed = 0;
    for (int i = 0; i < kPageCells; ++i) placed += CellPlaced(p.page().cells[i]);
    EXPECT_LE(placed, 30 * 27);
    EXPECT_GT(placed, 29 * 24);
    // Placed cells form an unbroken run from index 0, so their number less one is the index of the
    // last of them.
    const TextCell& lastPlaced = p.page().cells[placed - 1];
    EXPECT_EQ(lastPlaced.y, LineY(29));
    EXPECT_EQ(p.page().extentHeight, LineY(29) + 25);

    // One short line per break: exactly 30 lines are placed.
    Page q;
    // Each line here is two cells, the character and its break. 40 lines store 80 cells, the 30
    // allowed lines place 60 of them, cell 58 is the character on the last line, and cell 60 is
    // the first without a place.
    for (int i = 0; i < 40; ++i) AppendText(q.page(), f, GameText("あ") + "\n");
    EXPECT_EQ(LayoutPage(q.page(), f), 60);
    EXPECT_EQ(q.page().cells[58].y, LineY(29));
    EXPECT_FALSE(CellPlaced(q.page().cells[60]));
}

// A reading is tied to its base by the index of the first base cell and by a length in encoded
// bytes, not in characters. The record goes in before the base text is appended, because that
// append lays out the page and makes the ruby cells.
TEST(MessagePageRuby, ReadingIsSpreadAndCentredOverItsBase) {
    Page p;
    MessagePage& page = p.page();
    AppendText(page, DefaultFont(), GameText("あ"));
    RubyRecord& r = page.rubies[page.rubyCount++];
    r.firstCell = page.cellCount;
    std::strcpy(r.text, GameText("ふり").c_str());
    // Four full-width characters of two bytes each.
    r.baseLength = 8;
    AppendText(page, DefaultFont(), GameText("漢字漢字"));
    ASSERT_EQ(page.rubyCellCount, 2);
    // Span W = 26 x 4 - 1 = 103; slack 103 - 22 = 81, less 11 = 70, spread 70.
    const int bx = 26;
    // The two reading characters start 81 pixels apart (11 wide plus the spread of 70), so
    // together they cover 92. Half the span less half of that, 51 - 46, puts the first one 5
    // pixels inside the base.
    EXPECT_EQ(page.rubyCells[0].x, bx + 51 - 46);
    EXPECT_EQ(page.rubyCells[1].x, bx + 51 - 46 + 81);
    // Above the base's glyphs (their ink starts a pixel below the cell's top), the base
    // cells where they were.
    EXPECT_EQ(page.rubyCells[0].y, 2 + 1 - 11);
    // The reading's y is 2 + 1 - 11 = -8, above the page's zero, yet the base line has not been
    // pushed down to make room. The drawing relies on the window's top margin for it.
    EXPECT_EQ(page.cells[1].y, 2);
    EXPECT_EQ(std::string(page.rubyCells[1].ch), GameText("り"));
    EXPECT_EQ(page.rubyCells[0].width, 11);

    // A single reading character is centred without spread.
    Page q;
    RubyRecord& one = q.page().rubies[q.page().rubyCount++];
    one.firstCell = 0;
    std::strcpy(one.text, GameText("か").c_str());
    one.baseLength = 2;
    AppendText(q.page(), DefaultFont(), GameText("漢"));
    // Half the 25-pixel base less half the 11-pixel reading, both cut to whole numbers: 12 - 5 =
    // 7.
    EXPECT_EQ(q.page().rubyCells[0].x, 12 - 5);
}

// 16 readings of 7 characters ask for 112 ruby cells, so the cap of 64 is reached inside the tenth
// reading. The records themselves all fit.
TEST(MessagePageRuby, SixteenLongReadingsKeepTo64RubyCells) {
    Page p;
    MessagePage& page = p.page();
    for (int i = 0; i < kPageRubies; ++i) {
        RubyRecord& r = page.rubies[page.rubyCount++];
        r.firstCell = page.cellCount;
        std::strcpy(r.text, Repeat(GameText("る"), 7).c_str());
        r.baseLength = 4;
        AppendText(page, DefaultFont(), GameText("漢字"));
    }
    EXPECT_EQ(page.rubyCellCount, kPageRubyCells);
    // Compares the lead byte alone, enough to show that the last ruby cell was filled with a
    // character.
    EXPECT_EQ(page.rubyCells[63].ch[0], GameText("る")[0]);
    // Records out of order or past the cells are skipped, not followed.
    page.rubies[3].firstCell = 1000;
    page.rubies[4].firstCell = 0;
    LayoutPage(page, DefaultFont());
    EXPECT_LE(page.rubyCellCount, kPageRubyCells);
}

class MessagePageDraw : public SurfaceTest {};

// 31 short lines go onto a surface 1000 pixels high. A 31st line would start at 812, inside the
// surface, so clipping cannot hide it if an unplaced cell is drawn.
TEST_F(MessagePageDraw, CellsDrawWhereLaidOutAndUnplacedCellsNowhere) {
    StartDevice(kPixelFormat888);
    CTextDraw renderer;
    ASSERT_TRUE(renderer.Init());
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(800, 1000), 0);
    Page p;
    FontRecord f = DefaultFont();
    for (int i = 0; i < 31; ++i) AppendText(p.page(), f, GameText("田") + "\n");
    SystemData system{};
    SetSystemDefaults(system, 0);
    system.speakerColoursOn = 1;
    // The settings keep red in the low byte, while PixelAt gives red in the high one, so this
    // value is looked for as 0xFF0000 below.
    system.speakerColours[2] = 0x0000FF;  // red
    p.page().speakerIndex = 2;
    PageDrawContext ctx;
    ctx.renderer = &renderer;
    ctx.settings = TextSettingsFrom(system);
    // Smoothing would blend the glyph edges with the background, and the checks count pixels of
    // exactly the speaker's colour.
    ctx.settings.antiAlias = 0;
    ctx.system = &system;
    DrawPage(s, p.page(), 0, 0, 0, ctx);
    const PixelView v = s.GetPixelView();
    // Counts the pixels of one exact colour in a rectangle. The thresholds of 20 ask for a real
    // glyph without depending on its shape.
    auto inked = [&](int x0, int y0, int w, int h, uint32_t colour) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += PixelAt(v, x, y) == colour;
        return n;
    };
    EXPECT_GT(inked(0, LineY(0), 25, 25, 0xFF0000), 20);   // the speaker's colour
    EXPECT_GT(inked(0, LineY(29), 25, 25, 0xFF0000), 20);  // the 30th line
    EXPECT_EQ(inked(0, LineY(30), 800, 1000 - LineY(30), 0xFF0000), 0);
}

// Plays each row frame by frame with 33 ms between frames. One cell at most is revealed per frame,
// even when two intervals of 15 ms have passed. The next interval runs from the frame that
// revealed the last cell, not from the ideal time: at 50 ms the reveals fall at 66, 132 and 198
// ms, in every other frame.
TEST(MessageReveal, OneCellPerStepAtTheTextSpeed) {
    // 256 ms before the wrap, so the ninth frame of the first row, at 264 ms, is already past it.
    // The clock runs on through the rows and the later ones start after the wrap.
    VirtualClock clock(0xFFFFFF00u);  // across the wrap of the millisecond clock
    SetCurrentClock(&clock);
    Page p;
    AppendText(p.page(), DefaultFont(), Repeat(GameText("あ"), 10));
    struct Case {
        int speed, first;
        std::vector<int> drawnAfterFrame;  // cumulative, frames 33 ms apart; a cell revealed
                                           // in a frame is drawn in the next one
    } cases[] = {
        {3, 0, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},  // 15 ms: one per frame
        {10, 0, {0, 0, 0, 1, 1, 2, 2, 3}},                  // 50 ms: one every other frame
        {0, 0, {10}},                                       // at once
        {3, 7, {7, 7, 8, 9, 10, 10}},                       // earlier cells already shown
    };
    for (const Case& c : cases) {
        RevealState state;
        // The reveal begins at the row's first cell; those before it count as drawn already, which
        // is why the running total also starts there.
        StartReveal(state, p.page(), c.first, RevealInterval(c.speed), GetTime(), 800, 180);
        int drawn = c.first;
        bool done = false;
        for (size_t frame = 0; frame < c.drawnAfterFrame.size(); ++frame) {
            // The step reports the cells to draw in this frame by index. They must continue the
            // running total without a gap or a repeat.
            std::vector<int32_t> cells;
            done = StepReveal(state, GetTime(), cells);
            for (int32_t i : cells) {
                EXPECT_EQ(i, drawn) << "cells appear in order";
                // The cell's region holds its own box, its sides moved to region edges.
                const RevealCell& r = state.cells[size_t(i)];
                const TextCell& t = p.page().cells[i];
                // The left and right sides may each have moved by up to half a column step to
                // reach a region edge, so the checks allow for that much. The top and bottom must
                // enclose the cell exactly. The 30 is the margin between the window's text surface
                // and the page.
                EXPECT_LE(r.x, t.x + 30 + kRevealColumnStep / 2);
                EXPECT_GE(r.x + r.width, t.x + 30 + t.width - kRevealColumnStep / 2);
                EXPECT_LE(r.y, t.y + 30);
                EXPECT_GE(r.y + r.height, t.y + 30 + t.height);
                ++drawn;
            }
            EXPECT_EQ(drawn, c.drawnAfterFrame[frame]) << "speed " << c.speed << " frame " << frame;
            clock.Advance(33);
        }
        // The last step's answer must say whether the page is complete: the slow row ends with 3
        // of 10 cells and so is not done.
        EXPECT_EQ(done, drawn == 10) << "speed " << c.speed;
    }
    // The clock lives in this function, so it is taken out before returning; code run later would
    // otherwise read a dead object.
    SetCurrentClock(nullptr);
}

// 40 lines store 80 cells but only 60 have a place. With an interval of 0 a single step must hand
// out those 60, breaks included, and report the end, or a page that is too long would keep the
// reader waiting for cells that cannot appear.
TEST(MessageReveal, CellsPastTheLastLineAreNotWaitedFor) {
    Page p;
    for (int i = 0; i < 40; ++i) AppendText(p.page(), DefaultFont(), GameText("あ") + "\n");
    RevealState state;
    StartReveal(state, p.page(), 0, 0, 0, 800, 580);
    std::vector<int32_t> cells;
    EXPECT_TRUE(StepReveal(state, 1, cells));
    EXPECT_EQ(cells.size(), 60u);
    ResetReveal(state);
    // Emptied before the next step, so that the check after it sees what a reset reveal hands out,
    // which must be nothing.
    cells.clear();
    EXPECT_FALSE(StepReveal(state, 2, cells));
    EXPECT_TRUE(cells.empty());
}

}  // namespace

namespace {

// The three windows' parts of a new story over a grey screen.
class MesWinDrawTest : public SurfaceTest {
protected:
    // Builds what the drawing class works on, in order: the device before the surfaces, the state
    // reset before CreateWindowLayers writes its layers into it. Smoothing is off, so tests can
    // count exact glyph colours. The screen gets a flat grey that shows when something drawn over
    // it has been taken away.
    void SetUpWindows(int32_t format = kPixelFormat888) {
        StartDevice(format);
        ASSERT_TRUE(renderer.Init());
        ResetScriptState(*state);
        SetSystemDefaults(system, 0);
        system.antiAlias = 0;
        ASSERT_EQ(screen.Create(800, 600), 0);
        ASSERT_EQ(Fill(screen, 0, 0, 800, 600, 60, 60, 60), 0);
        CreateWindowLayers(*state, composer, &system);
        state->windowDisplay = 1;
        wiring.state = state.get();
        wiring.system = &system;
        wiring.renderer = &renderer;
        wiring.pool = &composer.Pool();
        wiring.screen = &screen;
    }
    // The redraw after a page is shown: the screen under the windows, the parts over it.
    void Redraw(const CMesWinDraw& draw) {
        // The parts are blended onto the screen, so it is repainted first; drawing over an earlier
        // result would blend them twice.
        Fill(screen, 0, 0, 800, 600, 60, 60, 60);
        draw.DrawWindowParts(screen);
    }

    CTextDraw renderer;
    std::unique_ptr<ScriptState> state = std::make_unique<ScriptState>();
    SystemData system{};
    CSceneComposer composer;
    CDirectDrawSurface screen;
    // Holds pointers to the members above and is filled in by SetUpWindows. Tests that need
    // pictures or tables add them before passing it to SetWiring.
    CMesWinDraw::Wiring wiring;
};

// Follows one window through its cycle: three cells revealed, the wait icon running after them,
// the reset that takes the icon away, and a second page on the same surface.
TEST_F(MesWinDrawTest, PageAppearsCellByCellThenTheWaitIconAnimatesAndLeavesNoTrace) {
    SetUpWindows();
    VirtualClock clock(1000);
    SetCurrentClock(&clock);
    state->waitIcon = 1;
    system.textSpeed = 3;
    CDirectDrawSurface systemPicture;
    ASSERT_EQ(systemPicture.Create(72, 185), 0);
    // One flat colour for each 24-pixel picture of the icon, so a single pixel tells which picture
    // is on the screen.
    const uint8_t frameColour[3][3] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int f = 0; f < 3; ++f)
        Fill(systemPicture, 24 * f, 161, 24, 24, frameColour[f][0], frameColour[f][1],
             frameColour[f][2]);
    AppendText(state->pages[0], state->fonts[0], GameText("田田田"));

    CMesWinDraw draw;
    wiring.systemPicture = &systemPicture;
    draw.SetWiring(wiring);
    ASSERT_EQ(draw.AttachWindow(0), 0);
    draw.ShowPage(0, 0, 0, false, false);
    Redraw(draw);

    const PixelView v = screen.GetPixelView();
    auto whiteIn = [&](int x0, int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 25; ++y)
            for (int x = x0; x < x0 + 25; ++x) n += PixelAt(v, x, y) == 0xFFFFFFu;
        return n;
    };
    // Screen position of the page: the window's corner at (10, 410), the 30-pixel margin, and the
    // 2-pixel gap above the first line.
    const int cellY = 410 + 30 + 2;
    auto cellX = [](int i) { return 10 + 30 + 26 * i; };
    std::vector<int> shown;
    for (int frame = 0; frame < 6; ++frame) {
        draw.Run(0);
        int n = 0;
        for (int i = 0; i < 3; ++i) n += whiteIn(cellX(i), cellY) > 20;
        shown.push_back(n);
        clock.Advance(33);
    }
    // Frame 0 starts the timer and frame 1 reveals the first cell, which is drawn in frame 2. From
    // then on each frame adds one.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 2, 3, 3}));
    EXPECT_TRUE(draw.Waiting(0));

    // The icon sits after the last cell and changes picture every five frames.
    const int iconX = 10 + 30 + 26 * 2 + 25, iconY = cellY;
    std::vector<uint32_t> seen;
    // The clock is not advanced in this loop, so the changes of picture come from the number of
    // Run calls and not from the time.
    for (int frame = 0; frame < 15; ++frame) {
        draw.Run(0);
        seen.push_back(PixelAt(v, iconX + 12, iconY + 12));
    }
    // The wait began two frames ago (the frame that drew the last cell and the next one).
    const uint32_t red = 0xFF0000u, blue = 0x0000FFu, yellow = 0xFFFF00u;
    EXPECT_EQ(seen, (std::vector<uint32_t>{red, red, red, blue, blue, blue, blue, blue, yellow,
                                           yellow, yellow, yellow, yellow, red, red}));
    draw.ResetReveals();
    // The grey of the screen is back where the icon was, so the drawing restores what lay beneath
    // it.
    EXPECT_EQ(PixelAt(v, iconX + 12, iconY + 12), 0x3C3C3Cu);
    EXPECT_FALSE(draw.Waiting(0));

    // The next page starts from an empty window: the old characters are gone from it.
    ClearPage(state->pages[0]);
    AppendText(state->pages[0], state->fonts[0], "a");
    // The last argument asks for the whole page at once: a single Run is enough to reach the wait,
    // whatever the text speed.
    draw.ShowPage(0, 0, 0, false, true);
    draw.Run(0);
    int oldInk = 0;
    // Text surface coordinates, so the margin of 30 but no window position. The area is that of
    // the old second and third cells; the new half-width letter stays within the first.
    for (int y = 32; y < 57; ++y)
        for (int x = 30 + 26; x < 30 + 78; ++x)
            oldInk += draw.TextSurface(0)->GetAlphaView().Row(y)[x] != 0;
    EXPECT_EQ(oldInk, 0);
    EXPECT_TRUE(draw.Waiting(0));

    // A window moved far off the screen puts its icon there without overflowing.
    state->systemLayers[kTextEntry].x = INT32_MAX;
    draw.Run(0);
    SetCurrentClock(nullptr);
}

// A page revealed character by character ends equal, pixel for pixel and in alpha, to the same
// page drawn whole, on the window's text surface and on the screen: in every text style, with
// readings above the first and later lines (one wider than its base), a name plate, and a page
// continued after a click wait.
class RevealFormats : public MesWinDrawTest, public testing::WithParamInterface<int32_t> {};

// Drawing cell by cell must not blend anything twice or cut a glyph, shadow or reading at a
// region's edge. Each style is therefore revealed, copied, rebuilt whole and compared, once as a
// single page and once continued.
TEST_P(RevealFormats, RevealedPageEndsEqualToThePageDrawnWhole) {
    SetUpWindows(GetParam());
    VirtualClock clock(5000);
    SetCurrentClock(&clock);
    DataTables tables;
    tables.LoadNamePlates(GameBytes("太郎,0,0\n"));
    CDirectDrawSurface plates;
    ASSERT_EQ(plates.Create(220, 30), 0);
    Fill(plates, 0, 0, 220, 30, 0, 0, 255);
    // A half-transparent plate: if the reveal blended it more than once, its colour and alpha
    // would differ from the page drawn whole.
    plates.AlphaPlane().FillAll(150);
    wiring.tables = &tables;
    wiring.namePlates = &plates;
    system.textSpeed = 1;

    // Packs each pixel and its alpha into one word, alpha in the top byte, so one comparison
    // covers both. A surface without an alpha plane adds 0 there.
    auto snapshot = [](CDirectDrawSurface& s) {
        std::vector<uint32_t> out;
        const PixelView v = s.GetPixelView();
        const PlaneView a = s.GetAlphaView();
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                out.push_back(PixelAt(v, x, y) ^ (a.Empty() ? 0u : uint32_t(a.Row(y)[x]) << 24));
        return out;
    };
    // The first cell is read from the page before the base text is appended, so it is the index
    // the base is about to get. The base length is taken from the encoded text, in bytes.
    auto addRuby = [&](MessagePage& page, const char* base, const char* reading) {
        RubyRecord& r = page.rubies[page.rubyCount++];
        r.firstCell = page.cellCount;
        std::strcpy(r.text, GameText(reading).c_str());
        r.baseLength = int32_t(GameText(base).size());
        AppendText(page, state->fonts[0], GameText(base));
    };
    // The first three settings run through all eight combinations, each once, so the trace message
    // identifies a row without naming its bold setting.
    struct Style {
        int antiAlias, outline, shadow, bold;
    } styles[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
                  {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 0}, {1, 1, 1, 1}};
    for (const Style& st : styles) {
        for (bool continued : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "aa " << st.antiAlias << " outline " << st.outline << " shadow "
                         << st.shadow << " continued " << continued);
            system.antiAlias = st.antiAlias;
            system.outline = st.outline;
            system.shadow = st.shadow;
            system.bold = st.bold;
            MessagePage& page = state->pages[0];
            ClearPage(page);
            std::strcpy(page.speakerName, GameText("太郎").c_str());
            addRuby(page, "漢字", "かんじ");
            AppendText(page, state->fonts[0], GameText("の話、") + "\n" + GameText("田畑"));
            CMesWinDraw draw;
            draw.SetWiring(wiring);
            ASSERT_EQ(draw.AttachWindow(0), 0);
            int32_t first = 0;
            // The first part, 8 cells with its break, is shown whole and drawn by one Run. The
            // reveal then starts at cell 8, and the earlier characters must survive it.
            if (continued) {
                draw.ShowPage(0, 0, 0, false, true);
                draw.Run(0);
                first = page.cellCount;
            }
            // More text after the wait: a reading over the second line, wider than its base.
            addRuby(page, "森", "もりのなか");
            AppendText(page, state->fonts[0], GameText("と林。"));
            draw.ShowPage(0, first, 0, false, false);
            Redraw(draw);
            // The frame limit ends the loop if the wait is never reached; the 12 cells of the full
            // page need far fewer frames.
            for (int frame = 0; frame < 40 && !draw.Waiting(0); ++frame) {
                draw.Run(0);
                clock.Advance(33);
            }
            ASSERT_TRUE(draw.Waiting(0));
            // The first line's reading is inked in the top margin, above its base cells.
            const PlaneView alpha = draw.TextSurface(0)->GetAlphaView();
            int readingInk = 0;
            // The reading starts 8 pixels above the page's zero, at row 22 of the surface, and the
            // base cells begin at row 32. The 52 columns are the two base cells.
            for (int y = 30 + page.rubyCells[0].y; y < 32; ++y)
                for (int x = 30; x < 30 + 52; ++x) readingInk += alpha.Row(y)[x] != 0;
            EXPECT_GT(readingInk, 10);
            // Both copies are taken before the rebuild, which redraws the same surfaces.
            const std::vector<uint32_t> revealedText = snapshot(*draw.TextSurface(0));
            const std::vector<uint32_t> revealedScreen = snapshot(screen);

            draw.RebuildWindows(false, false);
            Redraw(draw);
            EXPECT_TRUE(snapshot(*draw.TextSurface(0)) == revealedText);
            EXPECT_TRUE(snapshot(screen) == revealedScreen);
        }
    }
    SetCurrentClock(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, RevealFormats,
                         testing::Values(kPixelFormat565, kPixelFormat888, kPixelFormat8888));

// Rebuilds window 1 from its page, name plate, colour and frame picture without any reveal, and
// checks each layer by its own colour and alpha.
TEST_F(MesWinDrawTest, RebuildDrawsTheWholePageTheNamePlateAndTheFrameBand) {
    SetUpWindows();
    system.windowRed = 0;
    system.windowGreen = 64;
    system.windowBlue = 0;
    system.windowAlpha = 100;
    DataTables tables;
    // The plate is taken from row 30 of the picture, as the table's last number says. The upper
    // half of the picture is left unfilled, so reading the wrong row would miss the blue.
    tables.LoadNamePlates(GameBytes("太郎,0,30\n"));
    CDirectDrawSurface plates, frame;
    ASSERT_EQ(plates.Create(220, 60), 0);
    Fill(plates, 0, 30, 220, 30, 0, 0, 255);
    plates.AlphaPlane().FillRect(0, 30, 220, 30, 200);
    ASSERT_EQ(frame.Create(800, 760), 0);
    frame.SetHasAlpha(1);
    frame.AlphaPlane().FillAll(0);
    // An opaque red strip in an otherwise transparent picture. It lands at the top of window 1's
    // frame, while the transparent part lets the window colour through, as row 50 shows.
    Fill(frame, 0, 580, 800, 4, 255, 0, 0);
    frame.AlphaPlane().FillRect(0, 580, 800, 4, 255);

    MessagePage& page = state->pages[1];
    AppendText(page, state->fonts[1], GameText("田"));
    std::strcpy(page.speakerName, GameText("太郎").c_str());
    CMesWinDraw draw;
    wiring.tables = &tables;
    wiring.namePlates = &plates;
    wiring.framePicture = &frame;
    draw.SetWiring(wiring);
    ASSERT_EQ(draw.AttachWindow(1), 0);
    draw.RebuildWindows(false, false);

    const PixelView text = draw.TextSurface(1)->GetPixelView();
    const PlaneView alpha = draw.TextSurface(1)->GetAlphaView();
    EXPECT_EQ(PixelAt(text, 100, 5), 0x0000FFu);  // the plate
    // The plate's alpha arrives unchanged at 200, not mixed with the cleared surface under it.
    EXPECT_EQ(alpha.Row(5)[100], 200);
    int white = 0;
    for (int y = 32; y < 57; ++y)
        for (int x = 30; x < 55; ++x) white += PixelAt(text, x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 20);  // the page is all there, nothing left to reveal
    EXPECT_FALSE(draw.Waiting(1));

    CDirectDrawSurface& f = *draw.FrameSurface(1);
    EXPECT_EQ(PixelAt(f.GetPixelView(), 5, 1), 0xFF0000u);
    EXPECT_EQ(f.GetAlphaView().Row(1)[5], 255);
    EXPECT_EQ(PixelAt(f.GetPixelView(), 5, 50), 0x004000u);
    EXPECT_EQ(f.GetAlphaView().Row(50)[5], 100);
    EXPECT_EQ(f.GetAlphaView().Row(50)[790], 0);  // outside the 780-wide fill
    EXPECT_EQ(composer.Pool()
                  .Surface(state->systemLayers[kHighlightEntry].slot)
                  ->GetAlphaView()
                  .Row(3)[300],
              128);

    // A window showing its own picture keeps it through a rebuild.
    CDirectDrawSurface* own = draw.FrameSurface(2);
    ASSERT_NE(own, nullptr);
    Fill(*own, 0, 0, 10, 10, 1, 2, 3);
    // With a picture name in its layer, the window counts as having its own picture, and the
    // rebuild must not paint the window colour or the frame over it.
    std::strcpy(state->systemLayers[kFrameEntry + 2].name, "WIN2.BMP");
    draw.RebuildWindows(false, false);
    EXPECT_EQ(PixelAt(own->GetPixelView(), 5, 5), 0x010203u);
}

// The parts in their order: a lower priority value is drawn later, frames go with the window
// option, the script's switch hides them all, and the highlight bar shows 600 x 24.
TEST_F(MesWinDrawTest, WindowPartsDrawInPriorityOrder) {
    SetUpWindows();
    CMesWinDraw draw;
    draw.SetWiring(wiring);
    state->windowDisplay = 1;
    // Window 0 is red, 1 green, 2 blue. Their frames are each moved 10 pixels right, so x 105 lies
    // in window 0 alone, 115 in windows 0 and 1, and 150 in all three.
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int w = 0; w < 3; ++w) {
        LayerRecord& frame = state->systemLayers[kFrameEntry + w];
        frame.shown = 1;
        frame.x = 100 + 10 * w;
        frame.y = 100;
        frame.width = 100;
        frame.height = 100;
        CDirectDrawSurface* s = draw.FrameSurface(w);
        Fill(*s, 0, 0, s->Width(), s->Height(), colours[w][0], colours[w][1], colours[w][2]);
        s->AlphaPlane().FillAll(255);
        state->systemLayers[kTextEntry + w].shown = 0;
    }
    // Starts from black for each reading, so no earlier drawing shows through and 0 means that
    // nothing was drawn there.
    auto drawn = [&](int x, int y) {
        Fill(screen, 0, 0, 800, 600, 0, 0, 0);
        draw.DrawWindowParts(screen);
        return PixelAt(screen.GetPixelView(), x, y);
    };
    // WinSetPry 2, 1, 0: window 2 in front of window 1 in front of window 0.
    const int32_t pry[3] = {2, 1, 0};
    for (int w = 0; w < 3; ++w) {
        // A window's frame gets a value one above its text (21 and 20 for window 0), so the text
        // is drawn after its own frame but before the frame of the next window.
        state->systemLayers[kFrameEntry + w].priority = 10 * pry[w] + 1;
        state->systemLayers[kTextEntry + w].priority = 10 * pry[w];
    }
    // The drawing follows the sorted order, so changed priorities are sorted before the next draw.
    SortWindowLayers(*state);
    EXPECT_EQ(drawn(150, 150), 0x0000FFu);
    EXPECT_EQ(drawn(105, 150), 0xFF0000u);
    EXPECT_EQ(drawn(115, 150), 0x00FF00u);
    system.windowShown = 0;
    EXPECT_EQ(drawn(150, 150), 0u);
    system.windowShown = 1;
    state->windowDisplay = 0;
    EXPECT_EQ(drawn(150, 150), 0u);
    state->windowDisplay = 1;

    LayerRecord& bar = state->systemLayers[kHighlightEntry];
    bar.shown = 1;
    bar.x = 150;
    bar.y = 400;
    draw.RebuildWindows(false, false);
    // Half the bar's colour over black.
    const uint32_t half = drawn(150 + 599, 400 + 23);
    EXPECT_EQ(half >> 16, 0u);
    EXPECT_EQ((half >> 8) & 255, 64u);
    EXPECT_NEAR(int(half & 255), 128, 1);
    EXPECT_EQ(drawn(150 + 600, 400), 0u);
    EXPECT_EQ(drawn(150, 400 + 24), 0u);
}

}  // namespace

namespace {

// InstallPageAppender connects the script data's AppendText to the page layout. The text goes to
// the page of the current window, and icon names are looked up in the loaded table, so both are
// set before the append.
TEST(PageAppender, ScriptTextLandsInTheCurrentWindowsPage) {
    CScriptData data;
    InstallPageAppender(data);
    data.Tables().LoadIcons(GameBytes("no,name,file\n1,star,star.bmp\n2,heart,heart.bmp\n"));
    data.State().currentWindow = 2;
    data.AppendText("a{heart}");
    const MessagePage& page = data.State().pages[2];
    ASSERT_EQ(page.cellCount, 2);
    EXPECT_EQ(page.cells[1].iconFlag, 1);
    // The index is the row's position below the header, counted from 0, not the number in its
    // first column: heart has number 2 and index 1.
    EXPECT_EQ(page.cells[1].iconIndex, 1);
    EXPECT_EQ(data.State().pages[0].cellCount, 0);
}

}  // namespace

namespace {

// Each row feeds one timer a list of frames and checks every answer. The wait starts at the first
// frame that waits with no voice playing: a voice last heard at 5000 and gone at 6000 gives 6000 +
// 2000 = 8000. A choice keeps the page even past the time it was due, 1100 in that row.
TEST(AutoAdvance, WaitsForTheVoiceThenTheSecondSpeed) {
    struct Frame {
        uint32_t at;
        bool waiting, voice, choice, advance;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
    } cases[] = {
        // Speeds 1 and 3: 1000 ms without a voice, 2000 ms after one.
        {"no voice: the first speed from the moment the page is shown",
         {{0, false, false, false, false},
          {100, true, false, false, false},
          {1099, true, false, false, false},
          {1100, true, false, false, true}}},
        {"a voice: nothing until it ends, then the second speed",
         {{100, true, true, false, false},
          {5000, true, true, false, false},
          {6000, true, false, false, false},
          {7999, true, false, false, false},
          {8000, true, false, false, true}}},
        {"a choice stops the timer",
         {{100, true, false, false, false},
          {900, true, false, true, false},
          {1200, true, false, true, false}}},
        {"across the clock's wrap",
         {{0xFFFFFF00u, true, false, false, false},
          {0x000002E7u, true, false, false, false},
          {0x000002E8u, true, false, false, true}}},
    };
    for (const Case& c : cases) {
        // The timer remembers its start and whether a voice played, so each row gets a new one.
        CAutoAdvance a;
        for (const Frame& f : c.frames)
            EXPECT_EQ(a.Update(f.at, true, f.waiting, f.voice, f.choice, 1, 3), f.advance)
                << c.what << " at " << f.at;
    }
    // Switched off, it does not advance however long the page has waited.
    CAutoAdvance off;
    EXPECT_FALSE(off.Update(0, false, true, false, false, 0, 0));
    EXPECT_FALSE(off.Update(100000, false, true, false, false, 0, 0));
    // The durations checked here fit 500 ms x (speed + 1): 1000 for speed 1, 2000 for 3 and 4000
    // for 7.
    EXPECT_EQ(CAutoAdvance::Duration(7), 4000u);
}

}  // namespace
