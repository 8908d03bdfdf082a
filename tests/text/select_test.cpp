// Choices: text choices laid into the window with their boxes, hovering with the highlight bar,
// the cursor keys and the mouse-follow glide, picking; mask choices hit on their picture; both
// opened again after a load.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "gfx/picture_archive.h"
#include "gfx/surface_fixture.h"
#include "platform/clock.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "script/system_data.h"
#include "support/bmp_writer.h"
#include "support/cp932_text.h"
#include "text/mes_win_draw.h"
#include "text/page_appender.h"
#include "text/select.h"

using namespace tessaroy;

namespace {

class SelectTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat888);
        InstallPageAppender(data);
        SetSystemDefaults(system, 0);
        CreateWindowLayers(data.State(), composer, &system);
        CMesWinDraw::Wiring w;
        w.state = &data.State();
        w.system = &system;
        w.pool = &composer.Pool();
        windows.SetWiring(w);
        CSelect::Wiring s;
        s.windows = &windows;
        s.system = &system;
        s.warpCursor = [this](int32_t x, int32_t y) { warps.emplace_back(x, y); };
        select.SetWiring(s);
    }
    void AddChoice(int n, const char* label, const char* text) {
        ChoiceRecord& c = data.State().choices[n];
        std::memset(&c, 0, sizeof c);
        c.index = uint8_t(n);
        std::strcpy(c.label, label);
        std::strcpy(c.text, GameText(text).c_str());
    }

    CScriptData data;
    SystemData system{};
    CSceneComposer composer;
    CMesWinDraw windows;
    CSelect select;
    std::vector<std::pair<int32_t, int32_t>> warps;
};

// Window 0 at (10, 410); its first line at y 2 of the page, so 32 of the window.
constexpr int kWx = 10, kWy = 410;

TEST_F(SelectTest, BoxesKeepTheirRecordsAndReachToTheRightEdge) {
    ScriptState& s = data.State();
    AddChoice(0, "left", "はい");
    AddChoice(2, "right", "いいえ、ちがいます");
    AppendText(s.pages[0], s.fonts[0], GameText("前の文"));
    EXPECT_EQ(select.OpenChoices(data), 2);
    EXPECT_EQ(s.choiceMode, kChoiceText);
    EXPECT_EQ(s.choiceCount, 2u);
    EXPECT_EQ(s.pages[0].cellCount, 2 + 1 + 9 + 1);  // the page was cleared first

    const CSelect::Box first = select.GetChoiceBox(0), second = select.GetChoiceBox(2);
    EXPECT_EQ(first.left, 30);
    EXPECT_EQ(first.top, 32);
    EXPECT_EQ(first.right, 790);  // a short line is clickable to 790
    EXPECT_EQ(first.bottom, 32 + 25);
    EXPECT_EQ(second.top, 32 + 27);
    EXPECT_EQ(select.GetChoiceBox(1).left, 0);  // an empty record gets no box
    EXPECT_EQ(select.GetChoiceBox(7).left, -1);

    struct Case {
        int x, y, hit;
    } cases[] = {
        {30, 40, 0},           {790, 40, 0}, {791, 40, -1}, {29, 40, -1},
        {400, 32 + 27 + 5, 2}, {0, 0, -1},  // the box of a record not shown does not hit at (0, 0)
        {400, 200, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select.HitTestChoice(c.x, c.y), c.hit) << c.x << "," << c.y;

    // Hovering the second line lights its bar at the box's corner on the screen and picks
    // record 2.
    EXPECT_TRUE(select.Hover(s, kWx + 700, kWy + 32 + 27 + 3));
    EXPECT_EQ(select.Hovered(), 2);
    const LayerRecord& bar = s.systemLayers[kHighlightEntry];
    EXPECT_EQ(bar.shown, 1u);
    EXPECT_EQ(bar.x, kWx + 30);
    EXPECT_EQ(bar.y, kWy + 32 + 27);
    EXPECT_FALSE(select.Hover(s, kWx + 701, kWy + 32 + 27 + 3));  // the same choice
    EXPECT_TRUE(select.Hover(s, 5, 5));
    EXPECT_EQ(bar.shown, 0u);
    EXPECT_FALSE(select.PickText(s).has_value());  // a click on nothing does nothing
    EXPECT_EQ(s.choiceMode, kChoiceText);

    select.Hover(s, kWx + 700, kWy + 32 + 27 + 3);
    auto picked = select.PickText(s);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, "right");
    EXPECT_EQ(s.choiceMode, kChoiceNone);
    EXPECT_EQ(s.pages[0].cellCount, 0);
    EXPECT_EQ(bar.shown, 0u);
}

TEST_F(SelectTest, KeysMoveAmongTheShownChoicesAndPutTheCursorInTheBox) {
    ScriptState& s = data.State();
    AddChoice(0, "a", "一");
    AddChoice(2, "b", "二");
    AddChoice(3, "c", "三");
    ASSERT_EQ(select.OpenChoices(data), 3);
    auto cursorAt = [&](int line) {
        return std::make_pair(kWx + 30 + 20, kWy + 32 + 27 * line + 20);
    };
    struct Step {
        int key, hovered, line;
    } steps[] = {
        {-1, 0, 0},              // up from nothing selects the first
        {-1, 3, 2},              // up from the first wraps to the last shown
        {-1, 2, 1},              // record 1 is empty and passed over
        {+1, 3, 2}, {+1, 0, 0},  // down from the last wraps
    };
    for (const Step& st : steps) {
        EXPECT_TRUE(select.MoveSelection(s, st.key));
        EXPECT_EQ(select.Hovered(), st.hovered);
        ASSERT_FALSE(warps.empty());
        EXPECT_EQ(warps.back(), cursorAt(st.line));
        EXPECT_EQ(s.systemLayers[kHighlightEntry].y, kWy + 32 + 27 * st.line);
    }
    // The cursor put there hovers what the keys chose; a click picks it.
    EXPECT_FALSE(select.Hover(s, warps.back().first, warps.back().second));
    EXPECT_EQ(*select.PickText(s), "a");
    // Nothing to move among once the choices are closed.
    EXPECT_FALSE(select.MoveSelection(s, 1));

    // The frame's input in one call: a key move wins over a cursor that did not move.
    ASSERT_EQ(select.OpenChoices(data), 3);
    bool changed = false;
    EXPECT_EQ(select.Update(s, +1, 0, 0, 0, &changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(select.Update(s, 0, warps.back().first, warps.back().second, 0, &changed), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(select.Update(s, 0, kWx + 100, kWy + 32 + 27 + 5, 0, &changed), 2);
    EXPECT_TRUE(changed);
}

TEST_F(SelectTest, TheCursorGlidesToTheFirstChoiceWhenMouseFollowIsOn) {
    VirtualClock clock(0xFFFFFF80u);  // across the wrap of the millisecond clock
    SetCurrentClock(&clock);
    ScriptState& s = data.State();
    AddChoice(1, "only", "ひとつ");
    system.mouseFollow = 0;
    select.OpenChoices(data, 600, 100);
    EXPECT_FALSE(select.StepGlide(GetTime()));
    EXPECT_TRUE(warps.empty());

    system.mouseFollow = 1;
    select.OpenChoices(data, 600, 100);
    const int tx = kWx + 30 + 20, ty = kWy + 32 + 20;
    std::vector<std::pair<int32_t, int32_t>> expect;
    for (uint32_t t : {0u, 50u, 100u, 199u, 200u}) {
        clock.Set(0xFFFFFF80u + t);
        const bool running = select.StepGlide(GetTime());
        EXPECT_EQ(running, t < 200) << t;
        const int64_t left = 200 - std::min<uint32_t>(t, 200);
        expect.emplace_back(int32_t(tx + (600 - tx) * left / 200),
                            int32_t(ty + (100 - ty) * left / 200));
    }
    EXPECT_EQ(warps, expect);
    EXPECT_FALSE(select.StepGlide(GetTime()));
    (void)s;
    SetCurrentClock(nullptr);
}

TEST_F(SelectTest, MaskChoicesHitOnTheirPicture) {
    BmpPicture picture(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x < 10)
                picture.SetPixel(x, y, 255, 0, 0);
            else if (x < 20)
                picture.SetPixel(x, y, 0, 255, 0);
            else if (x < 30)
                picture.SetPixel(x, y, 1, 2, 3);
            else
                picture.SetPixel(x, y, 255, 255, 255);
        }
    PictureArchive archive({{"mask.bmp", WriteBmp(picture)}});
    CSelect::Wiring w;
    w.pictures = [&] { return archive.get(); };
    select.SetWiring(w);
    ScriptState& s = data.State();
    auto add = [&](int n, const char* label, uint8_t r, uint8_t g, uint8_t b) {
        MaskChoiceRecord& m = s.maskChoices[n];
        m.active = 1;
        m.index = uint8_t(n);
        std::strcpy(m.label, label);
        m.r = r;
        m.g = g;
        m.b = b;
    };
    add(3, "red", 255, 0, 0);
    add(5, "green", 0, 255, 0);
    add(9, "green-too", 0, 255, 0);
    EXPECT_FALSE(select.LoadMask("missing.bmp"));
    EXPECT_EQ(select.HitTestMask(5, 5), -1);
    ASSERT_TRUE(select.LoadMask("mask.bmp"));
    std::strcpy(s.maskImage, "mask.bmp");  // as SltMaskSet stores it
    EXPECT_EQ(select.OpenMaskChoices(s), 3);
    EXPECT_EQ(s.choiceMode, kChoiceMask);
    struct Case {
        int x, y, hit;
    } cases[] = {
        {5, 5, 3},   {15, 19, 5},               // two records of one colour: the lower slot
        {25, 5, -1},                            // a colour no record holds
        {35, 5, -1},                            // white, inside the picture, held by none
        {45, 5, -1}, {-1, 5, -1}, {5, 20, -1},  // outside the picture
    };
    for (const Case& c : cases) EXPECT_EQ(select.HitTestMask(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_FALSE(select.PickMask(s, 25, 5).has_value());
    EXPECT_EQ(s.choiceMode, kChoiceMask);
    EXPECT_EQ(*select.PickMask(s, 15, 5), "green");
    EXPECT_EQ(s.choiceMode, kChoiceNone);

    // After a load the stored choices open again, the mask picture read again.
    s.choiceMode = kChoiceMask;
    CSelect again;
    again.SetWiring(w);
    EXPECT_TRUE(again.Reopen(data));
    EXPECT_EQ(again.HitTestMask(5, 5), 3);
    CSelect opened;  // opening them reads the picture the state names
    opened.SetWiring(w);
    EXPECT_EQ(opened.OpenMaskChoices(s), 3);
    EXPECT_EQ(opened.HitTestMask(5, 5), 3);
    std::memset(s.maskChoices, 0, sizeof s.maskChoices);  // SltMaskDel all
    EXPECT_EQ(again.OpenMaskChoices(s), 0);
    EXPECT_EQ(again.HitTestMask(5, 5), -1);
}

// Indices from outside the slots are ignored and leave the slots there are as they were; outside
// the mask picture there is no colour, not even white or black.
TEST_F(SelectTest, IndicesOutsideTheSlotsAndPointsOutsideTheMaskHitNothing) {
    BmpPicture picture(2, 1);
    picture.SetPixel(0, 0, 1, 2, 3);
    picture.SetPixel(1, 0, 4, 5, 6);
    PictureArchive archive({{"mask.bmp", WriteBmp(picture)}});
    CSelect::Wiring w;
    w.windows = &windows;
    w.pictures = [&] { return archive.get(); };
    w.warpCursor = [this](int32_t x, int32_t y) { warps.emplace_back(x, y); };
    select.SetWiring(w);
    ScriptState& s = data.State();
    AddChoice(4, "last", "終");
    ASSERT_EQ(select.OpenChoices(data), 1);
    const CSelect::Box box = select.GetChoiceBox(4);
    ASSERT_TRUE(select.LoadMask("mask.bmp"));
    select.SetMaskColor(15, 1, 2, 3);
    select.SetMaskColor(14, 4, 5, 6);
    select.SetMaskColor(13, 255, 255, 255);
    select.SetMaskColor(12, 0, 0, 0);
    for (const int32_t i : {-1, -2, 5, 16, INT32_MIN, INT32_MAX}) {
        select.SetChoiceBox(i, 0, 0, 1000, 1000);
        select.SetMaskColor(i, 9, 9, 9);
    }
    const CSelect::Box after = select.GetChoiceBox(4);
    EXPECT_EQ(std::make_pair(after.top, after.bottom), std::make_pair(box.top, box.bottom));
    EXPECT_EQ(select.HitTestChoice(500, 5), -1);
    EXPECT_EQ(select.GetChoiceBox(-1).left, -1);
    ASSERT_TRUE(select.MoveSelection(s, +1));
    EXPECT_EQ(select.Hovered(), 4);
    EXPECT_EQ(warps.size(), 1u);
    struct Case {
        int x, y, hit;
    } cases[] = {{0, 0, 15}, {1, 0, 14}, {-1, 0, -1}, {2, 0, -1}, {0, 1, -1}, {0, -1, -1}};
    for (const Case& c : cases) EXPECT_EQ(select.HitTestMask(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(SelectTest, TextChoicesReopenAfterALoad) {
    ScriptState& s = data.State();
    AddChoice(0, "x", "ひとつ");
    AddChoice(1, "y", "ふたつ");
    s.choiceMode = kChoiceText;
    ClearPage(s.pages[0]);
    EXPECT_TRUE(select.Reopen(data));
    EXPECT_EQ(select.HitTestChoice(100, 32 + 27 + 3), 1);
    EXPECT_EQ(s.pages[0].cellCount, 3 + 1 + 3 + 1);
    s.choiceMode = kChoiceNone;
    EXPECT_FALSE(select.Reopen(data));
}

}  // namespace
