// The option dialog's model: the working copy and its three buttons, the rules between the
// controls, the font list, the scripted lines, and the font sample drawn by the game's
// renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/surface_fixture.h"
#include "core/sjis.h"
#include "text/text_draw.h"
#include "ui/option_dialog.h"
#include "ui/option_dialog_model.h"

using namespace tessaroy;

namespace {

// Checks that edits stay in the dialog model's working copy until Update carries them to the
// settings and runs the callback, that values out of range are clamped or ignored, and that
// scripted lines reach the same model. Fixture's members are built in declaration order and the
// model refers to the earlier ones, so the order matters. The defaults are filled in only after
// the model exists, so a test calls Show before it edits. The font sample test uses no model: it
// renders straight from a SystemData and counts pixels of exact colours.
struct Fixture {
    std::unique_ptr<SystemData> settings = std::make_unique<SystemData>();
    std::vector<SpeakerEntry> speakers = {{0x0000FF, Cp932("ヒロ")}, {0x00FF00, Cp932("ミナ")}};
    int applied = 0;
    COptionDialogModel model{*settings, &speakers, [this] { ++applied; }};
    Fixture() { SetSystemDefaults(*settings, 0, &speakers); }
    // True when the line was understood and applied, false when it was refused.
    bool Line(const std::string& text) {
        return ApplyOptionDialogLine(model, ParseDialogLine(text));
    }
};

TEST(OptionDialogModel, NothingChangesUntilUpdate) {
    Fixture f;
    const SystemData before = *f.settings;
    f.model.Show(3);
    EXPECT_EQ(f.model.CurrentPage(), 3);
    f.model.SetWindowValue(COptionDialogModel::kRed, 200);
    f.model.SetTextSpeed(9);
    f.model.Cancel();
    EXPECT_TRUE(f.model.Closed());
    EXPECT_FALSE(f.model.Updated());
    // Comparing the whole structure catches a leak into any setting, not only into the two edited
    // above.
    EXPECT_EQ(std::memcmp(&before, f.settings.get(), sizeof before), 0);
    EXPECT_EQ(f.applied, 0);

    // The same model is shown again after Cancel, so this part also checks that it can be
    // reopened.
    f.model.Show(9);  // an unknown page shows the font page
    EXPECT_EQ(f.model.CurrentPage(), 1);
    f.model.SetWindowValue(COptionDialogModel::kRed, 200);
    f.model.SetTextSpeed(12);
    f.model.Update();
    EXPECT_EQ(f.settings->windowRed, 200);
    EXPECT_EQ(f.settings->textSpeed, 10);
    // One call in all: Update ran the callback and the earlier Cancel did not.
    EXPECT_EQ(f.applied, 1);
}

TEST(OptionDialogModel, NumberBoxesClampWhatIsTyped) {
    Fixture f;
    f.model.Show(3);
    struct Case {
        const char* typed;
        int32_t channel;
        const char* shown;
    };
    // The cases share one model and run in order: the last two type no number into channel 2 and
    // expect the 128 typed before them. The long number does not fit in 32 bits and must still end
    // at 255.
    const Case cases[] = {{"300", 0, "255"}, {"-5", 1, "0"},
                          {"128", 2, "128"}, {"99999999999999", 3, "255"},
                          {"abc", 2, "128"}, {"", 2, "128"}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.model.TypeWindowValue(c.channel, c.typed), c.shown) << c.typed;
        EXPECT_EQ(std::to_string(f.model.WindowValue(c.channel)), c.shown) << c.typed;
    }
    // Channel 0 is the low byte, and channel 3 takes no part in the colour.
    EXPECT_EQ(f.model.WindowColour(), 255u | 0u << 8 | 128u << 16);
}

TEST(OptionDialogModel, AllMuteAndTheThreeMutes) {
    Fixture f;
    f.model.Show(4);
    f.model.SetAllMute(true);
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(f.model.Mute(g));
    // Releasing one group ends the all-mute state but leaves the other two muted.
    f.model.SetMute(COptionDialogModel::kVoice, false);
    EXPECT_EQ(f.model.Work().allMute, 0);
    EXPECT_TRUE(f.model.Mute(COptionDialogModel::kMusic));
    EXPECT_TRUE(f.model.Mute(COptionDialogModel::kEffects));
    EXPECT_FALSE(f.model.Mute(COptionDialogModel::kVoice));
    f.model.SetAllMute(true);
    // Switching all-mute off releases all three groups, whichever were muted before.
    f.model.SetAllMute(false);
    for (int g = 0; g < 3; ++g) EXPECT_FALSE(f.model.Mute(g));
    f.model.SetVolume(COptionDialogModel::kMusic, 140);
    EXPECT_EQ(f.model.Volume(COptionDialogModel::kMusic), 100);
}

TEST(OptionDialogModel, DefaultsRestoreOptionsButKeepTheRest) {
    Fixture f;
    // Written straight into the settings before Show, so that the working copy starts from them.
    f.settings->fullScreen = 1;
    f.settings->sortKind = 2;
    f.settings->variables[7] = 5;
    f.settings->seenFlags[3] = 1;
    f.settings->textSpeed = 9;
    f.settings->speakerColours[0] = 0x123456;
    f.model.Show(2);
    f.model.Defaults();
    EXPECT_EQ(f.model.CurrentPage(), 2);
    f.model.Update();
    EXPECT_EQ(f.settings->textSpeed, 3);
    // The default comes from the speaker list given to the fixture, not from a fixed colour.
    EXPECT_EQ(f.settings->speakerColours[0], 0x0000FF);
    EXPECT_EQ(f.settings->fullScreen, 1);  // the screen stays as it is
    EXPECT_EQ(f.settings->sortKind, 2);
    EXPECT_EQ(f.settings->variables[7], 5);
    EXPECT_EQ(f.settings->seenFlags[3], 1);
}

TEST(OptionDialogModel, FontListAndFace) {
    Fixture f;
    f.model.SetFonts({{Cp932("ＭＳ ゴシック"), "ＭＳ ゴシック"}, {"IPAMincho", "IPAMincho"}});
    f.model.Show(1);
    // Nothing has been selected yet: the default face is found in the list by its name.
    EXPECT_EQ(f.model.SelectedFont(), 0);
    f.model.SelectFont(1);
    EXPECT_EQ(f.model.SelectedFont(), 1);
    EXPECT_STREQ(f.model.Work().fontFace, "IPAMincho");
    f.model.SelectFont(7);  // no such entry
    EXPECT_EQ(f.model.SelectedFont(), 1);
    // A long name is cut to the field without splitting a character.
    const std::string longName = Cp932("あいうえおかきくけこさしすせそたちつてと");
    f.model.SetFace(longName);
    // Twenty characters of two bytes make 40 bytes; the 34 that remain are 17 whole characters.
    EXPECT_EQ(std::string(f.model.Work().fontFace), longName.substr(0, 34));
    // A face that is not in the list leaves no entry selected.
    EXPECT_EQ(f.model.SelectedFont(), -1);
}

TEST(OptionDialogModel, SpeakersAreListedUpToTheFirstEmptyName) {
    Fixture f;
    f.model.Show(2);
    EXPECT_EQ(f.model.SpeakerCount(), 2);
    f.model.SetSpeakerColour(1, 0xABCDEF);
    f.model.SetSpeakerColour(5, 0xABCDEF);  // not listed: ignored
    EXPECT_EQ(f.model.Work().speakerColours[1], 0xABCDEF);
    EXPECT_EQ(f.model.Work().speakerColours[5], 0);
}

TEST(OptionDialogModel, ScriptedLines) {
    Fixture f;
    f.model.Show(1);
    EXPECT_TRUE(f.Line("page 4"));
    EXPECT_EQ(f.model.CurrentPage(), 4);
    EXPECT_TRUE(f.Line("set textspeed 6"));
    EXPECT_TRUE(f.Line("set readcolour FF8000"));
    EXPECT_TRUE(f.Line("type blue 300"));
    EXPECT_TRUE(f.Line("set bgm 40"));
    EXPECT_TRUE(f.Line("speaker 0 102030"));
    EXPECT_TRUE(f.Line("font IPAGothic"));
    // Refused lines must leave the work alone: the colour set above is still FF8000 after the
    // short one is turned away, as the checks after the update show.
    EXPECT_FALSE(f.Line("set nothing 1"));
    EXPECT_FALSE(f.Line("set bold x"));
    EXPECT_FALSE(f.Line("set readcolour FF80"));
    EXPECT_FALSE(f.Line("jump"));
    EXPECT_TRUE(f.Line("update"));
    EXPECT_EQ(f.settings->textSpeed, 6);
    EXPECT_EQ(f.settings->readColour[0], 0xFF);
    EXPECT_EQ(f.settings->readColour[1], 0x80);
    EXPECT_EQ(f.settings->readColour[2], 0x00);
    // The typed 300 went through the same clamping as the number boxes.
    EXPECT_EQ(f.settings->windowBlue, 255);
    EXPECT_EQ(f.settings->bgmVolume, 40);
    // Lines give colours as red, green, blue, but a speaker's colour keeps red in the low byte, so
    // 102030 is stored as 0x302010. The read colour above is three separate bytes in the typed
    // order.
    EXPECT_EQ(f.settings->speakerColours[0], 0x302010);
    EXPECT_STREQ(f.settings->fontFace, "IPAGothic");
}

class FontSampleTest : public SurfaceTest {};

TEST_F(FontSampleTest, DrawnOnTheWindowColourWithTheChosenStyles) {
    StartDevice(kPixelFormat8888);
    CTextDraw renderer;
    ASSERT_TRUE(renderer.Init());
    auto work = std::make_unique<SystemData>();
    SetSystemDefaults(*work, 0);
    auto count = [](const std::vector<uint32_t>& px, uint32_t colour) {
        return std::count(px.begin(), px.end(), colour);
    };
    const std::vector<uint32_t> plain = RenderFontSample(renderer, *work, 220, 100);
    const uint32_t window = 0x00008Cu;  // the default window colour, (0, 0, 140)
    EXPECT_EQ(plain[0], window);
    // Pixels run row by row, so this is the lower right corner: row 99, column 219.
    EXPECT_EQ(plain[99 * 220 + 219], window);
    EXPECT_GT(count(plain, 0xFFFFFF), 50) << "no white ink in the sample";
    // Nothing above the cells.
    for (int x = 0; x < 220; ++x) EXPECT_EQ(plain[50 * 220 + x], window);
    work->bold = 1;
    const std::vector<uint32_t> bold = RenderFontSample(renderer, *work, 220, 100);
    EXPECT_NE(bold, plain);
    work->bold = 0;
    work->shadow = 1;
    work->antiAlias = 0;
    const std::vector<uint32_t> shadow = RenderFontSample(renderer, *work, 220, 100);
    // Only pure black is counted, so a shadow pixel blended with the window colour would not add
    // to it.
    EXPECT_GT(count(shadow, 0x000000), 20) << "no black shadow";
}

}  // namespace
