// The backlog: the last 100 pieces of text the player has read, kept in a ring as each click
// wait passes, and shown newest at the bottom over a darkened copy of the game screen, with a
// scroll bar and a voice button for each entry that came with a voice. While it is open the
// game, its input and the weather are suspended; everything it needs from the game comes
// through HistoryWiring, so tests drive it without the game.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "gfx/direct_draw_surface.h"
#include "script/script_state.h"
#include "sound/sound_channel.h"
#include "task/task.h"

namespace tessaroy {

class CArchive;
class CListenerList;
class CSoundManager;
class CTaskManager;
class CTextDraw;
class DataTables;
struct SystemData;

// One entry: the text read since the previous entry, laid out again from the page origin,
// the font it was written with and the window it came from.
struct HistoryEntry {
    MessagePage page;
    FontRecord font;
    int32_t window;
};
static_assert(sizeof(HistoryEntry) == 31608);
static_assert(std::is_trivially_copyable_v<HistoryEntry> &&
              std::is_trivially_default_constructible_v<HistoryEntry>);

// The ring of entries: the oldest is overwritten after kCapacity.
class CHistoryRing {
public:
    static constexpr int32_t kCapacity = 100;

    // Throws std::bad_alloc when the entries cannot be had.
    CHistoryRing();

    // Copies the cells of the page from its segment start to its end (with the rubies on
    // them), its speaker, its voices and the font, and lays them out again over (0, 0, 800).
    void Add(const MessagePage& page, const FontRecord& font, int32_t window);
    void Clear();
    int32_t Count() const { return m_count; }
    int32_t WriteIndex() const { return m_write; }
    // Entry k in the order they were written (0 the oldest present).
    const HistoryEntry& Entry(int32_t k) const;
    // Its ring position: write index - count + k, wrapping at kCapacity.
    int32_t RingIndex(int32_t k) const;

private:
    struct Free {
        void operator()(HistoryEntry* p) const { std::free(p); }
    };
    // Zeroed pages from the system, taken into memory only as entries are written: the three
    // megabytes of an empty backlog cost nothing.
    std::unique_ptr<HistoryEntry[], Free> m_entries;
    int32_t m_write = 0;
    int32_t m_count = 0;
};

// What the backlog works on; nothing here is owned.
struct HistoryWiring {
    CTaskManager* tasks = nullptr;
    CListenerList* listeners = nullptr;
    CDirectDrawSurface* screen = nullptr;         // the back buffer
    CDirectDrawSurface* systemPicture = nullptr;  // "system.bmp": voice buttons, scroll bar
    CDirectDrawSurface* namePlates = nullptr;     // "namechip.bmp"
    const DataTables* tables = nullptr;           // where each speaker's plate lies
    CTextDraw* renderer = nullptr;
    const SystemData* system = nullptr;  // text style, window colour, voice volume
    // The voice channel's device and archives (the first and the second voice archive).
    CSoundManager* sound = nullptr;
    CArchive* voice = nullptr;
    CArchive* voice2 = nullptr;
    // Suspends (true) or resumes (false) the caller: its task, its listener, the game's input
    // and the weather.
    std::function<void(bool suspend)> suspendGame;
    // Carries out a system command the main game task has waiting (save, load, options ...);
    // true when there was one.
    std::function<bool()> runPendingCommand;
};

class CHistory : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;
    static constexpr int32_t kShownMax = 8;
    static constexpr int32_t kTextWidth = 784;
    static constexpr int32_t kScreenWidth = 800;
    static constexpr int32_t kScreenHeight = 600;
    static constexpr double kTrackLength = 514.0;

    // Scroll-bar parts and the voice button, as the hit test answers them.
    enum Part : int32_t {
        kNone = 0,
        kTopArrow = 1,
        kUpperArrow = 2,
        kBottomArrow = 3,
        kLowerArrow = 4,
        kThumb = 5,
        kTrackAbove = 6,
        kTrackBelow = 7,
        kVoiceButton = 8
    };

    struct Shown {
        int32_t ring = 0;  // entry number (0 the oldest)
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool voice = false;
        char voiceName[32] = {};
    };

    CHistory();
    ~CHistory() override;
    void SetWiring(HistoryWiring wiring);

    CHistoryRing& Ring() { return m_ring; }
    const CHistoryRing& Ring() const { return m_ring; }
    // The click wait's entry: the current window's page and font.
    void AddEntry(const ScriptState& state);

    // Nothing happens without entries (false). Otherwise the backlog opens over the screen.
    bool Open();
    void Close();
    bool IsOpen() const { return m_open; }

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // The scroll-bar part or voice button under a client point (a voice button also asks for
    // its voice).
    int32_t HitTest(int32_t x, int32_t y);

    int32_t Top() const { return m_top; }
    double ThumbUnit() const { return m_unit; }
    int32_t PlayingEntry() const { return m_playing; }
    int32_t HeldPart() const { return m_held; }
    int32_t VoiceRequest() const { return m_voiceRequest; }
    int32_t ShownCount() const { return m_shownCount; }
    const Shown& ShownAt(int32_t i) const { return m_shown[static_cast<size_t>(i)]; }
    bool Closing() const { return m_closing; }
    CSoundChannel& VoiceChannel() { return m_voice; }

    // One frame: the procedure, then the drawing when something changed.
    void Frame();

private:
    void EventProc();
    void Draw();
    void Scroll(int32_t delta);
    void PressAt(int32_t x, int32_t y);
    void DrawScrollBar();
    int32_t ThumbTop() const;

    HistoryWiring m_w;
    CHistoryRing m_ring;
    bool m_open = false;
    int32_t m_top = 0;
    double m_unit = 0;
    CDirectDrawSurface m_screenCopy;
    CDirectDrawSurface m_text;
    std::array<Shown, kShownMax> m_shown{};
    int32_t m_shownCount = 0;
    int32_t m_playing = -1;
    int32_t m_voiceRequest = 0;
    std::string m_voiceName;
    int32_t m_voiceEntry = -1;
    CSoundChannel m_voice;
    bool m_dirty = false;
    bool m_closing = false;
    bool m_pressed = false;
    bool m_released = false;
    int32_t m_held = kNone;
    // What the press that the coming release ends hit: a release only closes the backlog
    // when its press was away from every control.
    int32_t m_pressHit = kNone;
    bool m_pressSeen = false;
};

}  // namespace tessaroy
