// The drawing of the developers' viewers in the UI layer, as modeless windows over the game: the
// task viewer (its two lists, the layer information with a thumbnail, its buttons), the picture
// preview beside it, and the script viewer. What they show goes in; what the developer did this
// frame comes out. All texts are UTF-8; the logic lives with the viewers' models.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixel_view.h"

namespace tessaroy {

class PlatformWindow;

struct TaskViewerUiState {
    bool open = false;
    // Placed at (x, y) in window pixels on the next frame.
    bool place = false;
    int32_t x = 0, y = 0;
    std::vector<std::string> upper, lower;
    int32_t upperSelected = -1, lowerSelected = -1;
    // The six information texts in the order of the dialog's fields: shown, blend, priority,
    // slot, references, position.
    std::array<std::string, 6> info;
    // The thumbnail's picture and the size it is stretched to (white without a picture).
    PixelView thumbnail;
    int32_t thumbnailW = 0, thumbnailH = 0;
    // The preview window: open, and the picture it shows 1 : 1 (nothing when empty).
    bool previewOpen = false;
    PixelView preview;
};

struct TaskViewerUiActions {
    bool close = false, refresh = false, taskMode = false, renderMode = false;
    bool previewSurface = false, previewRender = false, previewClose = false;
    int32_t upperClicked = -1, lowerClicked = -1;
    bool upperDoubleClicked = false, lowerDoubleClicked = false;
};

TaskViewerUiActions DrawTaskViewerUi(PlatformWindow& window, const TaskViewerUiState& state);

struct ScriptViewerUiState {
    bool open = false;
    bool place = false;
    int32_t x = 0, y = 0;
    std::string file;
    uint32_t line = 0;
    uint32_t position = 0;
    // The statements around the position, and which of them is the next to run.
    std::vector<std::string> statements;
    int32_t current = -1;
    // The commands run most recently, newest last.
    std::vector<std::string> recent;
    std::vector<std::string> variables;
};

struct ScriptViewerUiActions {
    bool close = false;
};

ScriptViewerUiActions DrawScriptViewerUi(PlatformWindow& window, const ScriptViewerUiState& state);

}  // namespace tessaroy
