// The scene commands as the main game task runs them: a script loaded from memory, each command
// answered by the script engine and then carried out by the composer on small 8888 surfaces
// with pictures from a real archive; the composed scene is checked against a reference painted
// pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../effects/transition_fixture.h"
#include "core/diagnostics.h"
#include "effects/weather_effects.h"
#include "platform/message_box.h"
#include "script/entry_source.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "support/cp932_text.h"

using namespace tessaroy;

namespace {

// Colours are 0xRRGGBB, the form in which the reference images hold their pixels, so both can be
// compared directly.
constexpr uint32_t kRed = 0xC02010, kBlue = 0x1030E0, kGreen = 0x20D040;

// A negative alpha makes a picture without an alpha channel. That choice matters later, since a
// layer's blend mode follows from its picture: half.bmp is blended and red.bmp is drawn opaque.
BmpPicture Solid(int32_t w, int32_t h, uint32_t rgb, int alpha = -1) {
    BmpPicture p(w, h, alpha >= 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            p.SetPixel(x, y, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
            if (alpha >= 0) p.SetAlpha(x, y, uint8_t(alpha));
        }
    return p;
}

// Joins the script engine and the composer to the archive, transitions, waiter, clock and
// destination surface of the transition fixture. Commands run through Play, and the result is read
// back as an Img to be compared with one painted by hand.
class SceneTest : public TransitionTest {
protected:
    void SetUp() override {
        // Must come first: the context below takes the transition set's address, which has to
        // exist by then.
        TransitionTest::SetUp();
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        ResetDataErrors();
        data.SetScriptSource(&source);
        ASSERT_TRUE(composer.Init(kW, kH));
        SceneContext context;
        // The archive is looked up at each call and not stored, so the pictures added further down
        // are found although the context is set before them.
        context.pictures = [this] { return m_archive ? m_archive->get() : nullptr; };
        context.transitions = m_set.get();
        context.destination = &m_dst;
        context.waiter = &m_waiter;
        // Records what the composer tells the game, so that tests can see when a transition is
        // reported as running and when it has ended.
        context.setTransitionRunning = [this](int32_t r) { m_running = r; };
        composer.SetContext(context);
        // A 32 x 24 background of distinct pixels, opaque characters and one with alpha.
        AddPictures({{"bg.bmp", MakePatternPicture(kW, kH, false)},
                     {"red.bmp", Solid(6, 6, kRed)},
                     {"blue.bmp", Solid(8, 8, kBlue)},
                     {"half.bmp", Solid(6, 5, kGreen, 128)},
                     {"bad.bmp", BmpPicture{}},
                     // A weather mask smaller than the scene, and the default snow flake.
                     {"mask.bmp", GreyPicture(10, 8, [](int32_t x, int32_t) { return 20 * x; })},
                     {"yuki.bmp", Solid(2, 2, 0xFFFFFF)},
                     {"wide.bmp", MakePatternPicture(2 * kW, kH, false)}});
        background = PictureImg(MakePatternPicture(kW, kH, false));
    }
    void TearDown() override {
        // The composer goes first, since its context points at the transitions, waiter and
        // destination of the base fixture.
        composer.Release();
        TransitionTest::TearDown();
    }

    static Img PictureImg(const BmpPicture& p) {
        Img img(p.width, p.height);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const uint8_t* px = p.Pixel(x, y);
                // Picture bytes are in blue, green, red order.
                img.At(x, y) = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
            }
        return img;
    }
    // A solid w x h rectangle painted onto the reference, blended at weight a, clipped.
    static void Paint(Img& img, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t rgb,
                      uint32_t a = 255) {
        // The bounds check lets callers pass rectangles that begin or end outside the image. Later
        // calls paint over earlier ones, so their order must be the drawing order, back to front.
        for (int32_t y = y0; y < y0 + h; ++y)
            for (int32_t x = x0; x < x0 + w; ++x)
                if (x >= 0 && y >= 0 && x < img.w && y < img.h)
                    img.At(x, y) = a == 255 ? rgb : MixPixel(img.At(x, y), rgb, a);
    }

    // Runs the script's statements as the main game task does: the script engine answers, the
    // composer carries out every command that was not refused.
    void Play(std::string_view utf8) {
        // The added "#" ends the story, so scripts passed to Play need no end of their own.
        // Loading it again does not reset the layers: a second Play goes on from the scene the
        // first one left.
        source.Add("main.txt", GameBytes(std::string(utf8) + "#\n"));
        ASSERT_EQ(data.LoadScript("main.txt"), 1);
        // The limit ends the loop even for a script that never reaches kEnd.
        for (int i = 0; i < 200; ++i) {
            const StepResult r = data.ClassifyStatement();
            results.push_back(r);
            if (r == StepResult::kEnd) break;
            if (r == StepResult::kNothing || r == StepResult::kIgnored || r == StepResult::kName)
                continue;
            EXPECT_TRUE(composer.ExecuteCommand(data)) << data.CommandName();
            // Comes after the command, when the layer record has already changed.
            if (r == StepResult::kLayers) composer.AfterLayerChange(data.State());
        }
    }
    int32_t CountColour(const Img& img, uint32_t rgb) {
        // Counts exact matches, so blended or filtered pixels are left out.
        return int32_t(std::count(img.p.begin(), img.p.end(), rgb));
    }

    CMemoryEntrySource source;
    CScriptData data;
    CSceneComposer composer;
    Img background;
    std::vector<StepResult> results;
};

TEST_F(SceneTest, LayersAreComposedInPriorityOrderWithTheirBlendModes) {
    // Character 0 has the lowest priority number and so is drawn last, in front of character 1
    // although that one has the higher index; the alpha character blends at weight 128.
    Play(
        "<BgSet bg.bmp>\n<ChrSet 0,red.bmp>\n<ChrSetXY 0,3,2>\n<ChrSet 1,blue.bmp>\n"
        "<ChrSetXY 1,6,4>\n<ChrSet 2,half.bmp>\n<ChrSetXY 2,20,15>\n"
        "<ChrSetPry 10,100,100,100,100>\n<UpDate Normal>\n");
    const LayerSet& current = data.State().Current();
    // Layers from back to front. The background is layer 0 and character n is layer n + 1, so
    // character 0 with priority 10 comes last; the equal priorities of the others leave them in
    // index order.
    const uint32_t order[kLayerCount] = {0, 2, 3, 4, 5, 1};
    EXPECT_EQ(std::memcmp(current.order, order, sizeof order), 0);
    EXPECT_EQ(current.layers[3].blendMode, uint32_t(kBlendAlpha));
    EXPECT_EQ(current.layers[1].blendMode, uint32_t(kBlendOpaque));

    Img expected = background;
    Paint(expected, 6, 4, 8, 8, kBlue);
    Paint(expected, 20, 15, 6, 5, kGreen, 128);
    // Red and blue share x 6 to 8 and y 4 to 7. Those 12 pixels are where the drawing order shows.
    Paint(expected, 3, 2, 6, 6, kRed);
    EXPECT_EQ(Read(composer.SceneImage()), expected);
    EXPECT_TRUE(composer.RedrawRequested());
    EXPECT_EQ(m_running, 0);
    EXPECT_EQ(composer.Started(), nullptr);
}

TEST_F(SceneTest, BackgroundOffsetMovesEveryLayerAndSwitchesApply) {
    Play(
        "<BgSetColor 0,0,255>\n<ChrSet 4,red.bmp>\n<ChrSetXY 4,10,10>\n<BgSetXY 4,-2>\n"
        "<Reversal ON>\n<UpDate>\n");
    // The offset 4,-2 is subtracted from each position: the character goes from 10,10 to 6,12 and
    // the background starts at -4,2, leaving the top two rows without a layer.
    Img expected(kW, kH);
    Paint(expected, -4, 2, 800, 600, 0x0000FF);  // the offset moves the background too
    Paint(expected, 6, 12, 6, 6, kRed);
    // Reversal inverts the finished scene, including the rows that no layer covers.
    for (uint32_t& v : expected.p) v = ~v & 0xFFFFFF;
    EXPECT_EQ(Read(composer.SceneImage()), expected);
}

// blue.bmp has 8 x 8 = 64 pixels, which an empty rate and 100 must keep. Rate 50 gives about 4 x 4
// = 16, and the range from 3 x 3 to 5 x 5 leaves room for rounding at the edges. Zero and negative
// rates draw nothing.
TEST_F(SceneTest, RateScalesCharactersAndZeroDrawsNothing) {
    struct Case {
        const char* rate;
        int32_t minPixels, maxPixels;
    } cases[] = {{"", 64, 64},
                 {"100", 64, 64},
                 {"50", 9, 25},
                 {"0", 0, 0},
                 {"-20", 0, 0},
                 // A rate far past any zoom the drawing can hold must still draw safely.
                 {"2147483647", 0, kW * kH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        results.clear();
        // ChrDel ALL clears what the round before left behind, including character 3 from its
        // second script.
        Play(std::string("<ChrDel ALL>\n<ChrSet 0,blue.bmp>\n<ChrSetXY 0,4,4,") + c.rate +
             ">\n<UpDate>\n");
        const int32_t n = CountColour(Read(composer.SceneImage()), kBlue);
        EXPECT_GE(n, c.minPixels);
        EXPECT_LE(n, c.maxPixels);
        results.clear();
        // The same rate again with an alpha picture, which is drawn by blending. No pixels are
        // counted here.
        Play(std::string("<ChrSet 3,half.bmp>\n<ChrSetXY 3,4,4,") + c.rate + ">\n<UpDate>\n");
    }
}

TEST_F(SceneTest, PicturesThatCannotBeLoadedAreReportedAndLeaveTheLayerEmpty) {
    const std::string tooLong(40, 'a');
    struct Case {
        std::string picture;
        const char* reason;
    } cases[] = {{"nothere.bmp", "missing"}, {"bad.bmp", "unreadable"}, {tooLong, "longer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        ResetDataErrors();
        results.clear();
        Play("<BgSet bg.bmp>\n\n<ChrSet 1," + c.picture + ">\n<UpDate>\n");
        const std::string& message = LastDataError();
        EXPECT_NE(message.find("main.txt(3)"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // Character 1 is layer 2. It stays present with slot -1, so the command has taken effect
        // but there is nothing to draw.
        const LayerRecord& layer = data.State().Current().layers[2];
        EXPECT_EQ(layer.present, 1u);
        EXPECT_EQ(layer.slot, -1);
        EXPECT_EQ(Read(composer.SceneImage()), background);
    }
}

TEST_F(SceneTest, CharacterNumbersOutsideTheLayersChangeNothing) {
    Play("<BgSet bg.bmp>\n<ChrSet 0,red.bmp>\n");
    // A copy, not a reference, because it is compared with the pending set after each command.
    const LayerSet before = data.State().Pending();
    const int32_t slots = composer.Pool().InUse();
    for (const char* command : {"<ChrSet 5,red.bmp>", "<ChrSet -1,red.bmp>", "<ChrSetXY 7,1,1>",
                                "<ChrDel 5>", "<ChrDel -2147483648>"}) {
        SCOPED_TRACE(command);
        ResetDataErrors();
        // Parsed directly, since Play would not hand a refused command to the composer.
        const std::string st = GameText(command);
        EXPECT_EQ(data.ParseCommand(st.data(), st.size()), StepResult::kIgnored);
        // Even when asked, the composer refuses the number on its own.
        EXPECT_TRUE(composer.ExecuteCommand(data));
        EXPECT_NE(LastDataError().find("outside 0..4"), std::string::npos);
        EXPECT_EQ(std::memcmp(&data.State().Pending(), &before, sizeof before), 0);
        EXPECT_EQ(composer.Pool().InUse(), slots);
    }
}

TEST_F(SceneTest, AnOverlayWithoutItsPictureNameIsOnWithNoPicture) {
    // The second command has no name argument, which is stored as an empty name.
    Play("<QuilmEffect ON,overlay.bmp>\n<QuilmEffect ON>\n");
    EXPECT_EQ(data.State().Pending().quilmOn, 1);
    EXPECT_EQ(data.State().Pending().overlayName[0], 0) << "the earlier name was kept";
}

TEST_F(SceneTest, UpDateStartsTheTransitionAndTheLinkIsReleasedAtItsEnd) {
    Play("<BgSet bg.bmp>\n<ChrSet 0,red.bmp>\n<UpDate Cross,100>\n");
    ASSERT_EQ(composer.Started(), &m_set->cross);
    EXPECT_EQ(m_waiter.Busy(), 1);
    EXPECT_EQ(m_waiter.Done(), 0);
    EXPECT_EQ(m_running, 1);
    EXPECT_EQ(composer.EffectRunning(), 1);
    // Both sets hold the two pictures: a second holder each.
    const LayerSet& current = data.State().Current();
    // One holder is the current set and the other the pending set, which UpDate leaves with the
    // same pictures.
    EXPECT_EQ(composer.Pool().RefCount(current.layers[0].slot), 2);
    EXPECT_EQ(composer.Pool().RefCount(current.layers[1].slot), 2);
    Img expected = background;
    Paint(expected, 0, 0, 6, 6, kRed);
    m_startTime = m_clock.Now();
    // Frames 33 ms apart drive the 100 ms transition. The 200 ms limit ends the loop if it never
    // reports that it is done.
    for (uint32_t ms = 0; ms <= 200 && m_waiter.Done() == 0; ms += 33) FrameAt(ms);
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_EQ(m_running, 0);
    EXPECT_EQ(Read(m_dst), expected);

    // The character deleted: once both sets have let go, its slot is free again.
    const int32_t redSlot = current.layers[1].slot;
    results.clear();
    Play("<ChrDel ALL>\n<UpDate>\n");
    // ChrDel lets go of the pending set's hold and UpDate replaces the current one, taking the
    // count from 2 to 0. The background is the one slot still in use.
    EXPECT_EQ(composer.Pool().RefCount(redSlot), 0);
    EXPECT_EQ(composer.Pool().InUse(), 1);
}

TEST_F(SceneTest, UpDateWithoutATransitionToRun) {
    // Skipped by the option, a name outside the table, and a start that cannot launch: the
    // scene is shown at once and nobody is left waiting.
    struct Case {
        const char* command;
        bool effectSkip;
        const char* message;
    } cases[] = {{"<UpDate Cross,1000>", true, nullptr},
                 {"<UpDate Sparkle,1000>", false, "unknown transition"},
                 {"<Effect Shake,X,3>", true, nullptr},
                 {"<Effect Sparkle,3>", false, "unknown effect"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ResetDataErrors();
        results.clear();
        data.System().effectSkip = c.effectSkip ? 1 : 0;
        Play(std::string("<BgSet bg.bmp>\n") + c.command + "\n");
        // Nothing was launched, so there must be no running flag, no busy waiter and no task, or
        // the story would wait for an end that never comes.
        EXPECT_EQ(composer.Started(), nullptr);
        EXPECT_EQ(m_running, 0);
        EXPECT_EQ(m_waiter.Busy(), 0);
        EXPECT_EQ(m_tasks.HasTask(&m_set->cross), false);
        // Skipping by the option is a normal case and has no message to look for.
        if (c.message) {
            EXPECT_NE(LastDataError().find(c.message), std::string::npos);
        }
    }
}

TEST_F(SceneTest, ScrollEndsOnItsLastOffsetWithOrWithoutTheTransition) {
    const Img wide = PictureImg(MakePatternPicture(2 * kW, kH, false));
    // The picture is twice the scene's width, so the view shifted by 8 still lies wholly inside
    // it.
    Img end(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) end.At(x, y) = wide.At(x + 8, y);
    for (int skip = 0; skip < 2; ++skip) {
        SCOPED_TRACE(skip);
        results.clear();
        data.System().effectSkip = skip;
        Play("<BgSet wide.bmp>\n<UpDate Scroll,0,0,8,0,100>\n");
        // The last offset is stored as soon as the command is carried out, and also when the
        // transition is skipped.
        EXPECT_EQ(data.State().Current().offsetX, 8);
        if (skip) {
            EXPECT_EQ(composer.Started(), nullptr);
            continue;
        }
        ASSERT_EQ(composer.Started(), &m_set->scroll);
        // The composed scene is already the final one before the first frame; the destination only
        // reaches it when the scroll ends.
        EXPECT_EQ(Read(composer.SceneImage()), end);
        m_startTime = m_clock.Now();
        for (uint32_t ms = 0; ms <= 500 && m_waiter.Done() == 0; ms += 33) FrameAt(ms);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_EQ(Read(m_dst), end);
    }
}

TEST_F(SceneTest, EffectStartsFromThePendingScene) {
    Play("<BgSet bg.bmp>\n<Effect Shake,X,2>\n");
    ASSERT_EQ(composer.Started(), &m_set->shake);
    // There was no UpDate, so the background is in the pending set alone. Finding it here shows
    // which set the effect draws from.
    EXPECT_EQ(Read(composer.TargetB()), background);
    EXPECT_EQ(m_waiter.Busy(), 1);
    m_startTime = m_clock.Now();
    // The command gives no duration, so the limit is wide and the loop stops when the waiter is
    // done.
    for (uint32_t ms = 0; ms <= 5000 && m_waiter.Done() == 0; ms += 33) FrameAt(ms);
    EXPECT_EQ(m_waiter.Done(), 1);
}

TEST_F(SceneTest, PoolRefusesPicturesWhenEverySlotIsTaken) {
    for (int i = 0; i < CPicturePool::kSlots; ++i)
        ASSERT_EQ(composer.Pool().Load("red.bmp", m_archive->get()), i);
    EXPECT_EQ(composer.Pool().Load("red.bmp", m_archive->get()), -1);
    Play("<ChrSet 0,red.bmp>\n<UpDate>\n");
    EXPECT_EQ(data.State().Current().layers[1].slot, -1);
    EXPECT_NE(LastDataError().find("slots in use"), std::string::npos);
    composer.Pool().Release(7);
    // Slot 7 is the only free one, so the next picture must get it.
    EXPECT_EQ(composer.Pool().Load("red.bmp", m_archive->get()), 7);
}

TEST_F(SceneTest, ALoadedGameGetsItsPicturesBack) {
    // The last ChrSet comes after UpDate, so blue.bmp is in the pending set only and is not part
    // of the image read next.
    Play(
        "<BgSetColor 10,20,30>\n<ChrSet 0,red.bmp>\n<ChrSetXY 0,5,5>\n<ChrSet 1,half.bmp>\n"
        "<UpDate>\n<ChrSet 2,blue.bmp>\n");
    const Img shown = Read(composer.SceneImage());
    auto saved = std::make_unique<ScriptState>(data.State());
    // What a file may hold: a colour layer of an impossible size in the pending set.
    saved->Pending().layers[4].present = 1;
    saved->Pending().layers[4].blendMode = kBlendAlpha;
    saved->Pending().layers[4].width = 2000000000;

    // A fresh pool stands for a newly started game. The slot numbers in the saved record mean
    // nothing to it, so RestoreScene has to load the pictures again and write the new numbers back
    // into the record.
    composer.Release();
    ASSERT_TRUE(composer.Init(kW, kH));
    composer.RestoreScene(*saved);
    EXPECT_EQ(Read(composer.SceneImage()), shown);
    const LayerSet& current = saved->Current();
    const LayerSet& pending = saved->Pending();
    // The colour background, red.bmp and half.bmp are in both sets and must share one slot each,
    // with two holders.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pending.layers[i].slot, current.layers[i].slot);
        EXPECT_EQ(composer.Pool().RefCount(current.layers[i].slot), 2);
    }
    EXPECT_EQ(composer.Pool().RefCount(pending.layers[3].slot), 1);
    EXPECT_EQ(pending.layers[4].slot, -1);
    // The colour layer takes a slot as well: background, red, half and blue make four. The
    // impossible layer gets none.
    EXPECT_EQ(composer.Pool().InUse(), 4);
}

TEST_F(SceneTest, WeatherKeepsItsSettingsAndMasksWithTheOverlapOnly) {
    WeatherContext wc;
    wc.tasks = &m_tasks;
    wc.backBuffer = [this] { return &m_dst; };
    wc.pictures = [this] { return m_archive ? m_archive->get() : nullptr; };
    CWeatherLayers layers(wc);
    SceneContext context;
    context.pictures = wc.pictures;
    context.destination = &m_dst;
    context.weather = &layers;
    // Replaces the whole context from SetUp, which leaves no transitions or waiter.
    composer.SetContext(context);
    Play(
        "<SnowPow 10>\n<RainPow 40>\n<RainSpeed 300>\n<WeatherMask mask.bmp>\n<Rain ON>\n<Snow "
        "ON>\n"
        "<CameraPosition 1,2,3>\n");
    const WeatherState& w = data.State().weather;
    EXPECT_EQ(w.rainOn, 1u);
    // Strength and speed were set before the rain was switched on, so they must be kept in the
    // state and handed over at the start.
    EXPECT_EQ(layers.rain.Running(), 1);
    EXPECT_EQ(layers.rain.Count(), 40);
    EXPECT_EQ(layers.rain.Speed(), 300);
    // Snow ON names no picture, so the default is filled in.
    EXPECT_STREQ(w.snowImage, "yuki.bmp");
    EXPECT_EQ(layers.snow.Running(), 1);
    EXPECT_EQ(w.views[2].cameraPosition[2], 3);
    // The leaves were never switched on, yet the camera position reaches them too.
    EXPECT_FLOAT_EQ(layers.leaf.CameraPosition().y, 2.0f);
    const CAlphaPlane& mask = composer.WeatherMaskImage().AlphaPlane();
    // The mask picture is 10 x 8 with a grey of 20 * x: column 4 gives 80. Column 20 and row 20
    // lie outside it and stay 0.
    EXPECT_EQ(mask.Row(3)[4], 80);
    EXPECT_EQ(mask.Row(3)[20], 0);
    EXPECT_EQ(mask.Row(20)[4], 0);

    ResetDataErrors();
    results.clear();
    Play("<RainPow 5>\n<Rain OFF>\n<WeatherMask gone.bmp>\n");
    EXPECT_EQ(layers.rain.Running(), 0);
    // The new strength is kept although the rain is switched off right after.
    EXPECT_EQ(w.rainPower, 5);
    EXPECT_NE(LastDataError().find("gone.bmp"), std::string::npos);
    // A mask that cannot be loaded leaves an empty plane and not the mask from before.
    EXPECT_EQ(mask.Row(3)[4], 0);
    // The weather layers live only as long as this function, while the task list belongs to the
    // fixture, so the tasks must be gone before the layers are destroyed.
    m_tasks.KillAll();
    layers.rain.Stop();
    layers.snow.Stop();
}

}  // namespace
