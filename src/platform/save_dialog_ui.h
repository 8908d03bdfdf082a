// The drawing of the save/load dialog in the UI layer: what the dialog shows this frame goes
// in, what the player did comes out. Called inside PlatformWindow::RunModal's draw; the logic
// behind it lives with the dialog's model. All texts are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaroy {

struct SaveDialogUiRow {
    std::string number, date, name;
    uint32_t colour = 0xFFFFFF;  // red in the low byte
    bool checked = false;
    bool selected = false;
};

struct SaveDialogUiState {
    std::string title;
    std::array<std::string, 3> columns;
    std::vector<SaveDialogUiRow> rows;
    const uint8_t* thumbnail = nullptr;  // 128 x 96, bottom-up blue, green, red; null: blank
    bool saveMode = true;
    bool canAct = false, canDelete = false, canColour = false, canEditComment = false,
         canSetComment = false;
    int32_t sortKind = 0;
    uint32_t colour = 0xFFFFFF;  // where the colour chooser starts
    // Buttons: action, apply, delete, colour, back, set comment, and the four sort buttons
    // (number, date, importance, colour).
    std::array<std::string, 10> buttons;
    // Tooltips of the same buttons and of the comment box (index 10).
    std::array<std::string, 11> tips;
    char* comment = nullptr;  // the comment box's buffer (UTF-8)
    size_t commentSize = 0;
};

struct SaveDialogUiActions {
    int32_t clickedRow = -1;
    bool toggleSelection = false;  // the click held Ctrl
    int32_t checkedRow = -1;
    bool checkedTo = false;
    int32_t sortKind = -1;
    bool act = false;
    bool apply = false;  // save and stay
    bool remove = false;
    bool back = false;
    bool setComment = false;
    bool commentEdited = false;
    std::optional<uint32_t> colourChosen;
};

// Draws the dialog for one UI frame.
SaveDialogUiActions DrawSaveDialogUi(const SaveDialogUiState& state);

}  // namespace tessaroy
