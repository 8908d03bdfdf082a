// What the three galleries of the title share: a paged list of slots over a background, the back
// button, the previous and next page buttons and the page counter, the opening cross-fades, the
// hover and the clicks. CModeBgm, CModeCG and CModeScene say what a slot is and does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "effects/effect_link.h"
#include "gfx/direct_draw_surface.h"
#include "task/task.h"

namespace tessaroy {

class CTaskManager;
class CListenerList;
class CTransitions;
class DataTables;
class VariableStore;

// What a gallery needs from the application.
struct GalleryContext {
    CTaskManager* tasks = nullptr;
    CListenerList* listeners = nullptr;
    CTransitions* transitions = nullptr;
    std::function<CDirectDrawSurface*()> screen;
    std::function<std::pair<int32_t, int32_t>()> mousePos;
    // The application's music channel (looping) and the click sounds (1 "se001.ogg", 2
    // "se002.ogg").
    std::function<void(const std::string& name)> playMusic;
    std::function<void()> stopMusic;
    std::function<void(int32_t which)> playClick;
    // The page counter's text with the glyph renderer: 12 x 12, blue, anti-aliased.
    std::function<void(CDirectDrawSurface& dst, int32_t x, int32_t y, const std::string& text)>
        drawText;
    // The title picture with its menu, drawn into dst (the gallery fades back to it).
    std::function<void(CDirectDrawSurface& dst)> drawTitle;
    // The gallery has ended: the title shows its menu again.
    std::function<void()> backToTitle;
    const DataTables* tables = nullptr;
    const VariableStore* vars = nullptr;
    // The music gallery's own channel: a track of the music archive as a stream, not looping.
    std::function<void(const std::string& name)> playTrack;
    std::function<void()> stopTrack;
    std::function<bool()> trackPlaying;
    // Whether a picture was shown during play (the picture gallery's locks).
    std::function<bool(const std::string& picture)> pictureSeen;
    // Plays a recollection scene (entry from 0) with the waiter's link told when it ends; false
    // when it cannot start.
    std::function<bool(const std::string& script, int32_t entry, CEffectLink& waiter)> startScene;
};

class CGalleryMode : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;
    static constexpr int32_t kBack = 1, kPrevious = 2, kNext = 3, kFirstSlot = 4;

    CGalleryMode(GalleryContext context, const char* name, int32_t slotsPerPage);
    ~CGalleryMode() override;

    // Before the title's fade: the work surfaces, the buttons and the first page, drawn into
    // `firstPage` for the fade.
    void Prepare(CDirectDrawSurface& firstPage);
    void Start();
    void End();

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    bool Running() const { return m_running; }
    int32_t OpeningStep() const { return m_step; }
    int32_t Page() const { return m_page; }
    int32_t PageCount() const { return m_pageCount; }
    int32_t HoveredItem() const { return m_item; }
    int32_t ClickPhase() const { return m_phase; }
    // The item under a client point: 1 back, 2 previous, 3 next, 4 + k slot k (available only).
    int32_t HitTest(int32_t x, int32_t y) const;

protected:
    // The number of entries of the mode's table.
    virtual int32_t EntryCount() const = 0;
    virtual int32_t CountPages() const = 0;
    virtual bool Available(int32_t entry) const = 0;
    // Slot k's rectangle on the page.
    virtual void SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const = 0;
    virtual const char* Background() const = 0;
    // The page's slot pictures into m_sheet (and m_lockedSheet).
    virtual void LoadSheets() = 0;
    virtual void DrawSlots(CDirectDrawSurface& dst) = 0;
    // A click on slot k of the page (phase 1); the mode sets the phase that follows.
    virtual void ClickSlot(int32_t k) = 0;
    // Phases 2 and 3 of a slot's click.
    virtual void SlotPhase() {}
    virtual bool ClickSounds(int32_t item) const {
        (void)item;
        return true;
    }
    virtual void Released() {}
    // A click while the mode shows something of its own (the picture viewer); true when taken.
    virtual bool ViewerInput(uint32_t msg) {
        (void)msg;
        return false;
    }

    int32_t Entry(int32_t k) const { return m_page * m_slotsPerPage + k; }
    // The page drawn on the work surface and shown.
    void ShowPage();
    void DrawPage(CDirectDrawSurface& dst);
    // Overlays slot k with white at alpha 128 (the hover look).
    void Highlight(CDirectDrawSurface& dst, int32_t k);
    bool LoadPicture(CDirectDrawSurface& s, const std::string& name);
    // Cross-fades from the screen to `to` in 500 ms, waiting on it.
    bool CrossTo(CDirectDrawSurface& to);
    void Wait(CEffectLink& started);
    CDirectDrawSurface* Screen() const;

    GalleryContext m_ctx;
    const int32_t m_slotsPerPage;
    int32_t m_step = 1;
    int32_t m_item = 0;
    int32_t m_phase = 0;
    int32_t m_clicked = 0;
    int32_t m_page = 0;
    int32_t m_pageCount = 1;
    bool m_running = false;
    CEffectLink m_link;
    CDirectDrawSurface m_work, m_old, m_background, m_buttons, m_sheet, m_lockedSheet;

private:
    void EventProc();
    void Opening();
    void Click();
    void Back();
};

}  // namespace tessaroy
