// The choices of a branch. Text choices (up to five) are appended as lines to the current message
// window, each with a box that reaches to x = 790 of the window, and picked by a click on a line
// or with the cursor keys; the line under the cursor carries the highlight bar. Mask choices (up
// to sixteen) are colours of a mask picture: the colour under the cursor decides which a click
// picks. The records live in the story state; CSelect holds the boxes, the mask colours and the
// mask picture, and the main game task feeds it the cursor, the keys and the clicks:
//
//   open       OpenChoices (SltRun), OpenMaskChoices (SltMaskRun), Reopen (after a load)
//   each frame while text choices are open: Hover(cursor), StepGlide(now)
//   key up/down MoveSelection(-1 / +1)
//   click      PickText() or PickMask(cursor): the label to continue at, or nothing
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/dib.h"
#include "script/script_state.h"
#include "task/task.h"

namespace tessaroy {

class CArchive;
class CMesWinDraw;
class CScriptData;
struct SystemData;

class CSelect : public CTask {
public:
    static constexpr int32_t kBoxRight = 790;     // every line is clickable to here
    static constexpr int32_t kCursorOffset = 20;  // the cursor goes this far into a box
    static constexpr uint32_t kGlideTime = 200;   // ms
    static constexpr int32_t kNone = -1;

    struct Box {
        int32_t left = -1, top = -1, right = -1, bottom = -1;
    };

    // What the choices work on; nothing here is owned.
    struct Wiring {
        CMesWinDraw* windows = nullptr;       // the current window's place, the highlight redraw
        const SystemData* system = nullptr;   // the mouse-follow option
        std::function<CArchive*()> pictures;  // where the mask picture comes from
        // Puts the cursor at a point of the game's screen; may be empty.
        std::function<void(int32_t x, int32_t y)> warpCursor;
    };

    CSelect();
    void SetWiring(Wiring wiring) { m_wiring = std::move(wiring); }

    // Box i (0..4; others are ignored), in the window's coordinates.
    void SetChoiceBox(int32_t i, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ClearChoiceBoxes();
    // The first choice shown whose box holds (x, y), or kNone.
    int32_t HitTestChoice(int32_t x, int32_t y, Box* box = nullptr) const;
    // Box i; all -1 for an index outside 0..4.
    Box GetChoiceBox(int32_t i) const;

    // Slot 0..15 selects the mask choice of the same index by this colour (others ignored).
    void SetMaskColor(int32_t slot, uint8_t r, uint8_t g, uint8_t b);
    void ClearMaskColors();
    // False (the mask then hits nothing) when the picture is missing or unreadable.
    bool LoadMask(const std::string& name);
    // The mask choice whose colour is the mask picture's at (x, y), the lowest slot first; kNone
    // outside the picture or for a colour no slot holds.
    int32_t HitTestMask(int32_t x, int32_t y) const;

    // The text choices: the current page cleared, each record with a text appended with a
    // line break and given its box; choice mode 1 when any was shown. Answers how many. With
    // the mouse-follow option on, the cursor (now at cursorX, cursorY) starts gliding to the
    // first choice.
    int32_t OpenChoices(CScriptData& data, int32_t cursorX = 0, int32_t cursorY = 0);
    // The active mask records' colours (the mask picture the state names read first when it is
    // not the one loaded); choice mode 2 when any is active. Answers how many.
    int32_t OpenMaskChoices(ScriptState& state);
    // After a load: the choices of the stored choice mode opened again (the mask picture read
    // again). Answers whether any were.
    bool Reopen(CScriptData& data);

    // One frame with text choices open: the choice under the cursor (in the game's screen) is
    // hovered and the highlight bar put on it. True when the hovered choice changed (the window
    // parts need drawing again).
    bool Hover(ScriptState& state, int32_t cursorX, int32_t cursorY);
    // The cursor keys: -1 up, +1 down, among the choices shown, wrapping; the cursor is put into
    // the chosen box. True when the selection changed.
    bool MoveSelection(ScriptState& state, int32_t step);
    // The mouse-follow glide; true while it runs.
    bool StepGlide(uint32_t now);
    int32_t Hovered() const { return m_hovered; }
    // One frame of open text choices as the main game task's input gives it: the key move (-1,
    // +1 or 0), the cursor, the glide. Answers the hovered choice; *changed is set when the
    // window parts need drawing again.
    int32_t Update(ScriptState& state, int32_t keyMove, int32_t cursorX, int32_t cursorY,
                   uint32_t now, bool* changed = nullptr);

    // A click: the hovered text choice picked (the choices closed and the page cleared) and its
    // label answered; nothing when none is hovered.
    std::optional<std::string> PickText(ScriptState& state);
    // A click at (x, y) over mask choices: the hit choice's label (the choices closed); nothing
    // on a miss.
    std::optional<std::string> PickMask(ScriptState& state, int32_t x, int32_t y);
    // Choice mode 0, nothing hovered, the highlight hidden.
    void Close(ScriptState& state);

private:
    void Procedure();
    // Where the current window's text surface lies on the screen.
    void Origin(const ScriptState& state, int32_t& x, int32_t& y) const;
    void Highlight(ScriptState& state);
    void StartGlide(const ScriptState& state, int32_t fromX, int32_t fromY);

    Wiring m_wiring;
    std::array<Box, kChoiceCount> m_boxes{};
    std::array<bool, kChoiceCount> m_shown{};
    std::array<uint8_t, kMaskChoiceCount * 3> m_maskColours{};
    std::array<int32_t, kMaskChoiceCount> m_maskIds{};
    CDIB m_mask;
    std::string m_maskName;  // what LoadMask was last asked for
    int32_t m_hovered = kNone;
    int32_t m_lastCursorX = INT32_MIN, m_lastCursorY = INT32_MIN;  // as last seen
    bool m_warped = false;  // the keys put the cursor at (m_warpX, m_warpY)
    int32_t m_warpX = 0, m_warpY = 0;
    struct Glide {
        bool active = false;
        uint32_t start = 0;
        int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
    } m_glide;
};

}  // namespace tessaroy
