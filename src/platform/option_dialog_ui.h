// The drawing of the option dialog in the UI layer: the four tabbed pages with their check
// boxes, sliders, number boxes, lists, swatches and colour choosers, and the three buttons. The
// values shown go in; the same record comes out edited with what the player did this frame.
// All texts are UTF-8; the logic lives with the dialog's model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaroy {

// Labels and tooltips the dialog shows, by what they belong to.
struct OptionDialogUiTexts {
    std::string title;
    std::array<std::string, 4> tabs;
    std::array<std::string, 3> buttons;  // update, cancel, defaults
    // Font page: list, anti-alias, shadow, bold, outline, preview.
    std::array<std::string, 6> fontLabels, fontTips;
    // Message page: speaker list heading, speaker colours on, auto advance, read colour on,
    // text speed, auto speed without voice, auto speed with voice, read colour button, fast,
    // slow.
    std::array<std::string, 10> messageLabels;
    std::array<std::string, 8> messageTips;
    // Window page: shown, red, green, blue, transparency, swatch.
    std::array<std::string, 6> windowLabels;
    std::array<std::string, 10> windowTips;  // shown, four sliders, four boxes, swatch
    // Sound page: music, effects, voice, the three mutes, all mute, lower music.
    std::array<std::string, 8> soundLabels, soundTips;
};

struct OptionDialogUiState {
    int32_t page = 1;  // 1..4
    // Font page.
    std::vector<std::string> fonts;
    int32_t selectedFont = -1;
    bool antiAlias = false, bold = false, shadow = false, outline = false;
    // The sample, as 0x00RRGGBB pixels, drawn by the game's renderer.
    const uint32_t* sample = nullptr;
    int32_t sampleWidth = 0, sampleHeight = 0;
    // Message page.
    bool speakerColoursOn = false, autoAdvance = false, readColourOn = false;
    std::vector<std::string> speakers;
    std::vector<uint32_t> speakerColours;  // red in the low byte
    int32_t textSpeed = 0, autoSpeedNoVoice = 0, autoSpeedVoice = 0;
    uint32_t readColour = 0;
    // Window page: red, green, blue, transparency and the four number boxes' text.
    bool windowShown = false;
    std::array<int32_t, 4> window{};
    std::array<std::array<char, 8>, 4> windowBoxes{};
    uint32_t windowColour = 0;
    // Sound page.
    std::array<int32_t, 3> volume{};
    std::array<bool, 3> mute{};
    bool allMute = false, lowerMusic = false;
};

struct OptionDialogUiActions {
    int32_t page = -1;
    int32_t fontClicked = -1;
    int32_t speakerColourIndex = -1;
    uint32_t speakerColour = 0;
    bool readColourChosen = false;
    uint32_t readColour = 0;
    int32_t typedBox = -1;  // a number box whose text was entered
    bool allMuteChanged = false;
    std::array<bool, 3> muteChanged{};
    bool update = false, cancel = false, defaults = false;
};

// Draws the dialog for one UI frame; `state` comes back with the check boxes, sliders and
// boxes as the player left them.
OptionDialogUiActions DrawOptionDialogUi(const OptionDialogUiTexts& texts,
                                         OptionDialogUiState& state);

// The version box: a title and one line, with an OK button. True when it is closed.
bool DrawVersionBoxUi(const std::string& title, const std::string& text);

// An RGB picture (0x00RRGGBB pixels) in the current window at the cursor, runs of one colour
// merged into one rectangle each.
void DrawUiPicture(const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace tessaroy
