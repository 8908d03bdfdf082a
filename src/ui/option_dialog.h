// The option dialog as the game opens it: the model shown through the UI layer as a modal
// dialog over the frozen picture (or driven by scripted dialog lines when headless), with the
// font sample drawn by the game's own glyph renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "script/system_data.h"
#include "platform/dialog_script.h"
#include "ui/option_dialog_model.h"

namespace tessaroy {

class CTextDraw;
class PlatformWindow;

struct OptionDialogContext {
    SystemData* settings = nullptr;
    const std::vector<SpeakerEntry>* speakers = nullptr;  // "name.csv", for the defaults
    PlatformWindow* window = nullptr;
    CTextDraw* renderer = nullptr;  // null: no sample
    // After "更新": the menus' marks, the sound, the message windows, the stored file.
    std::function<void()> apply;
    // The families offered; empty: those of the font service.
    std::function<std::vector<OptionFont>()> fonts;
};

// Opens the dialog on a page (1 font, 2 message, 3 window, 4 sound). True when the player
// left with "更新".
bool ShowOptionDialog(int32_t page, const OptionDialogContext& context);

// The font page's sample: the working copy's window colour, and "文字のサンプル" at
// x = 20 + 24 i, y = 60 in 24 x 24 cells, in white with the copy's face and styles (and the
// black shadow first when it is on). 0x00RRGGBB pixels, width x height.
std::vector<uint32_t> RenderFontSample(CTextDraw& renderer, const SystemData& work, int32_t width,
                                       int32_t height);

// One scripted line (see the input file's dialog lines); false for an unknown action.
bool ApplyOptionDialogLine(COptionDialogModel& model, const DialogLine& line);

// The families of the font service that can show Japanese.
std::vector<OptionFont> InstalledJapaneseFonts();

}  // namespace tessaroy
