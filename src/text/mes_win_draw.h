// The message-window drawer: a task that, each frame, brings the characters of the three
// windows' pages onto the screen as they are revealed and animates the wait icon once a page is
// fully shown; and the drawing of the ten window-part layers of the story record (the three
// frames, the three text surfaces, the choice highlight bar and further overlays) in their draw
// order. Each window's text surface is the picture of its text entry (what the screen shows of
// its text, with alpha); the drawer keeps a text layer beside it (the whole page drawn in
// advance, which the reveal copies from).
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

namespace tessaroy {

class CPicturePool;
class CSceneComposer;
class DataTables;
struct SystemData;

// The window-part entries of the story record's system layers.
constexpr int32_t kFrameEntry = 0;      // + window: the window's frame
constexpr int32_t kTextEntry = 3;       // + window: the window's text surface
constexpr int32_t kHighlightEntry = 8;  // the bar under the hovered text choice
constexpr int32_t kHighlightWidth = 600;
constexpr int32_t kHighlightHeight = 24;
constexpr int32_t kWindowPictureWidth = 800;
constexpr int32_t kWindowPictureHeight = 580;

// The window parts of a new story: for each window a frame entry (a picture of the window colour,
// not shown) and a text entry (black, shown for window 0 only), both at the window's place and
// size and composed with alpha; the highlight bar (600 x 24 of 0, 128, 255, not shown). The
// entries' draw order is sorted. During the hidden skip the composer makes no pictures.
void CreateWindowLayers(ScriptState& state, CSceneComposer& composer, const SystemData* system);
// The draw order of the system layers: priorities descending, equal ones in index order.
void SortWindowLayers(ScriptState& state);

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
        CPicturePool* pool = nullptr;                 // the system layers' pictures
        CDirectDrawSurface* screen = nullptr;         // the back buffer
        CDirectDrawSurface* systemPicture = nullptr;  // wait icon frames ("system.bmp")
        CDirectDrawSurface* namePlates = nullptr;     // "namechip.bmp"
        CDirectDrawSurface* framePicture = nullptr;   // "sys001.bmp", both window frames
        // Draws an icon cell's picture (see PageDrawContext); may be empty.
        std::function<void(CDirectDrawSurface&, uint8_t, int32_t, int32_t, int32_t)> drawIcon;
        // True while the main game task shows the game (the drawer draws nothing otherwise).
        std::function<bool()> showingGame;
    };

    CMesWinDraw();
    void SetWiring(Wiring wiring) { m_wiring = std::move(wiring); }

    // Makes (or keeps, when the size matches) window w's text layer at the size of its text
    // surface and clears both to colour 0 and alpha 0. 0 done; 1 bad window or no text surface;
    // else the surface's error.
    int32_t AttachWindow(int32_t window);

    // Shows window w's page: the layer is cleared and the page drawn on it at (30, 30) with the
    // speaker's name plate in its corner; the text surface then holds what the cells before
    // `first` (and the plate) bring and nothing of the rest, and the reveal starts from cell
    // `first` at the text speed (at once for speed 0 or when skipping). The caller redraws the
    // window parts afterwards, so the screen shows the text surface as it now is. allowRead 1
    // lets the read-text colour apply; lineAlreadyRead is the story's note for the text shown.
    void ShowPage(int32_t window, int32_t first, int32_t allowRead, bool lineAlreadyRead,
                  bool skipping);

    // After a load, a mode change or new window options: each window with a text surface is
    // cleared, its reveal reset and its whole page drawn on it at (30, 30) (without the
    // read-text colour while a text choice is open) with its name plate; its frame, unless the
    // window shows a picture of its own, is filled with the window colour at the window
    // transparency and the frame picture's band of the window's mode composed over it; the
    // highlight bar's alpha is set to 128.
    void RebuildWindows(bool textChoiceOpen, bool lineAlreadyRead);

    // The window parts in their draw order onto target (the frame image): nothing while the
    // script hides them (WinSetDsp); the frames only while the window option is on; each entry
    // when it is shown and holds a picture, the highlight bar at 600 x 24.
    void DrawWindowParts(CDirectDrawSurface& target) const;

    // The whole page visible at the next frame (a click during the reveal).
    void RevealAll(int32_t window);
    // Nothing revealed on any window, the wait icon gone (a new page, a load).
    void ResetReveals();
    // The page is wholly shown and the window waits for the player.
    bool Waiting(int32_t window) const;
    // The reveal of window w is running (cells remain to appear).
    bool Revealing(int32_t window) const;

    // One frame of drawing (the task's procedure): the cells that appeared, then the wait icon.
    void Frame();

    // The pictures of window w's entries; null when the entry holds none.
    CDirectDrawSurface* TextSurface(int32_t window) const;
    CDirectDrawSurface* FrameSurface(int32_t window) const;
    CDirectDrawSurface& TextLayer(int32_t window) { return m_windows[Index(window)].layer; }
    // Where window w's text surface is drawn on the screen.
    void TextOrigin(int32_t window, int32_t& x, int32_t& y) const;

private:
    struct Window {
        CDirectDrawSurface layer;
        RevealState reveal;
    };
    // The part of window w's text surface that the window parts put on the screen, in the
    // surface's coordinates, and where the surface's origin lies on the screen.
    struct ScreenPart {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int32_t ox = 0, oy = 0;
    };
    ScreenPart ShownPart(int32_t window) const;
    static size_t Index(int32_t w) { return static_cast<size_t>(w < 0 || w > 2 ? 0 : w); }
    CDirectDrawSurface* EntrySurface(int32_t entry) const;
    void CopyCell(int32_t window, int32_t cell);
    void BuildFrame(int32_t window);
    void DrawNamePlate(CDirectDrawSurface& target, const MessagePage& page) const;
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

}  // namespace tessaroy
