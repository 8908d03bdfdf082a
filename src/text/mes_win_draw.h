// The message-window drawer: a task that, each frame, brings the characters of the three
// windows' pages onto the screen as they are revealed and animates the wait icon once a page is
// fully shown. Each window has a text surface (what the screen shows of its text, with alpha)
// and a text layer (the whole page drawn in advance, which the reveal copies from).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/direct_draw_surface.h"
#include "script/script_state.h"
#include "task/task.h"
#include "text/message_page.h"
#include "text/message_reveal.h"

class DataTables;
struct SystemData;

// Colour and alpha of a rectangle, clipped to both surfaces (a source without alpha counts as
// opaque).
void CopyWithAlpha(CDirectDrawSurface& dst, int32_t dx, int32_t dy, CDirectDrawSurface& src,
                   int32_t sx, int32_t sy, int32_t w, int32_t h);

class CMesWinDraw : public CTask {
public:
    static constexpr uint32_t kPriority = 0x85000000;
    static constexpr int32_t kIconSize = 24;
    static constexpr int32_t kIconRow = 161;
    static constexpr int32_t kIconFrameLength = 5;  // frames each icon picture is shown
    static constexpr int32_t kPlateWidth = 220;
    static constexpr int32_t kPlateHeight = 30;

    // What the drawer works on; nothing here is owned.
    struct Wiring {
        ScriptState* state = nullptr;
        const SystemData* system = nullptr;
        const DataTables* tables = nullptr;  // name plates
        CTextDraw* renderer = nullptr;
        CDirectDrawSurface* screen = nullptr;         // the back buffer
        CDirectDrawSurface* systemPicture = nullptr;  // wait icon frames
        CDirectDrawSurface* namePlates = nullptr;     // "namechip.bmp"
        CDirectDrawSurface* framePicture = nullptr;   // "sys001.bmp", both window frames
        // Draws an icon cell's picture (see PageDrawContext); may be empty.
        std::function<void(CDirectDrawSurface&, uint8_t, int32_t, int32_t, int32_t)> drawIcon;
        // True while the main game task shows the game (the drawer draws nothing otherwise).
        std::function<bool()> showingGame;
    };

    CMesWinDraw();
    void SetWiring(Wiring wiring) { m_wiring = std::move(wiring); }

    // Makes (or keeps, when the size matches) window w's text surface and text layer at the
    // window's size, both cleared to colour 0 and alpha 0. 0 done; 1 bad window; else the
    // surface's error.
    int32_t AttachWindow(int32_t window);

    // Shows window w's page: the layer is cleared and the page drawn on it at (30, 30) (from
    // cell 0 the text surface is cleared too), the speaker's name plate copied to the text
    // surface's corner, and the reveal started from cell `first` at the text speed (at once
    // for speed 0 or when skipping). allowRead 1 lets the read-text colour apply;
    // lineAlreadyRead is the story's note for the text shown.
    void ShowPage(int32_t window, int32_t first, int32_t allowRead, bool lineAlreadyRead,
                  bool skipping);

    // After a load, a mode change or new window options: each window with a text surface is
    // cleared, its reveal reset and its whole page drawn on it at (30, 30) (without the
    // read-text colour while a text choice is open) with its name plate; its frame is filled
    // with the window colour at the window transparency and the frame picture's band of the
    // window's mode composed over it.
    void RebuildWindows(bool textChoiceOpen, bool lineAlreadyRead);
    CDirectDrawSurface& FrameSurface(int32_t window) { return m_windows[Index(window)].frame; }

    // The whole page visible at the next frame (a click during the reveal).
    void RevealAll(int32_t window);
    // Nothing revealed on any window, the wait icon gone (a new page, a load).
    void ResetReveals();
    // The page is wholly shown and the window waits for the player.
    bool Waiting(int32_t window) const;

    // One frame of drawing (the task's procedure): the cells that appeared, then the wait icon.
    void Frame();

    CDirectDrawSurface& TextSurface(int32_t window) { return m_windows[Index(window)].text; }
    CDirectDrawSurface& TextLayer(int32_t window) { return m_windows[Index(window)].layer; }

private:
    struct Window {
        CDirectDrawSurface text;
        CDirectDrawSurface layer;
        CDirectDrawSurface frame;
        RevealState reveal;
    };
    static size_t Index(int32_t w) { return static_cast<size_t>(w < 0 || w > 2 ? 0 : w); }
    void CopyCell(int32_t window, const RevealCell& cell);
    void BuildFrame(int32_t window);
    void DrawNamePlate(int32_t window, const MessagePage& page);
    void RestoreUnderIcon();
    void DrawWaitIcon();
    PageDrawContext DrawContext(int32_t allowRead, bool lineAlreadyRead) const;

    Wiring m_wiring;
    std::array<Window, kWindowCount> m_windows;
    std::vector<int32_t> m_toDraw;
    // The wait icon: the screen beneath it and where it was drawn.
    CDirectDrawSurface m_iconBack;
    bool m_iconDrawn = false;
    int32_t m_iconX = 0, m_iconY = 0;
    uint32_t m_iconTick = 0;
};
