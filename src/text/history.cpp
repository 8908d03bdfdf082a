// The backlog's ring, its input, its scrolling and its drawing.
#include "text/history.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "effects/pixel_ops.h"
#include "effects/surface_ops.h"
#include "script/data_tables.h"
#include "script/system_data.h"
#include "sound/sound_channels.h"
#include "task/kvt_window.h"
#include "task/mouse.h"
#include "task/task_manager.h"
#include "text/mes_win_draw.h"
#include "text/message_page.h"

namespace tessaroy {

namespace {

constexpr int32_t kBarX = 780;
constexpr int32_t kBarWidth = 20;
constexpr int32_t kButton = 20;

// Stops at the first voice slot that holds text, so a page with several voices answers the
// earliest one. The name points into the page, not to a copy, and stays untouched when the answer
// is false.
bool AnyVoice(const MessagePage& page, const char** name) {
    for (const auto& v : page.voiceNames) {
        if (v[0] != 0) {
            *name = v;
            return true;
        }
    }
    return false;
}

}  // namespace

// --- the ring ---

CHistoryRing::CHistoryRing()
    : m_entries(static_cast<HistoryEntry*>(std::calloc(kCapacity, sizeof(HistoryEntry)))) {
    if (!m_entries) throw std::bad_alloc();
}

// Even an empty segment takes a slot and moves the ring on. With segmentStart 40 and cellCount
// 100, cells 40 to 99 become the entry's cells 0 to 59.
void CHistoryRing::Add(const MessagePage& page, const FontRecord& font, int32_t window) {
    HistoryEntry& e = m_entries[static_cast<size_t>(m_write)];
    // The slot may still hold the entry from 100 additions ago, so it is wiped before anything is
    // copied in.
    std::memset(&e, 0, sizeof e);
    ClearPage(e.page);
    e.window = window;
    e.font = font;
    // The origin must be zeroed before LayoutPage below, so that the entry is laid out from its
    // own corner and not from the place of the window it came from.
    e.font.x0 = 0;
    e.font.y0 = 0;
    // The clamps keep start within 0 to count and count within the page, so n is never negative
    // and the copy stays inside both cell arrays.
    const int32_t count = std::clamp(page.cellCount, 0, kPageCells);
    const int32_t start = std::clamp(page.segmentStart, 0, count);
    const int32_t n = count - start;
    std::memcpy(e.page.cells, page.cells + start, sizeof(TextCell) * static_cast<size_t>(n));
    e.page.cellCount = n;
    // The rubies over the copied cells, counted from the entry's first cell.
    const int32_t rubies = std::clamp(page.rubyCount, 0, kPageRubies);
    for (int32_t i = 0; i < rubies; ++i) {
        RubyRecord r = page.rubies[i];
        // A ruby whose first cell lies before the segment is dropped whole, even if it reaches
        // into it. With start 40, one at cell 45 is kept and becomes cell 5.
        if (r.firstCell < start || r.firstCell >= count) continue;
        r.firstCell -= start;
        e.page.rubies[e.page.rubyCount++] = r;
    }
    std::memcpy(e.page.voiceNames, page.voiceNames, sizeof page.voiceNames);
    std::memcpy(e.page.speakerName, page.speakerName, sizeof page.speakerName);
    // Forces an end on each copied name, because readers treat these arrays as C strings.
    e.page.speakerName[sizeof e.page.speakerName - 1] = 0;
    for (auto& v : e.page.voiceNames) v[sizeof v - 1] = 0;
    e.page.speakerIndex = page.speakerIndex;
    LayoutPage(e.page, e.font, kLayoutRight);
    m_write = (m_write + 1) % kCapacity;
    m_count = std::min(m_count + 1, kCapacity);
}

// Only the indices are reset. Old entries stay in memory, out of reach through the count, until
// Add wipes their slots.
void CHistoryRing::Clear() {
    m_write = 0;
    m_count = 0;
}

int32_t CHistoryRing::RingIndex(int32_t k) const {
    // Kept non-negative: the write index may be smaller than count - k.
    return ((m_write - m_count + k) % kCapacity + kCapacity) % kCapacity;
}

const HistoryEntry& CHistoryRing::Entry(int32_t k) const {
    return m_entries[static_cast<size_t>(RingIndex(k))];
}

// --- the backlog ---

CHistory::CHistory() {
    SetName("CHistory::EventProc");
    SetListenerName("CHistory");
    SetProc(0, &CHistory::Draw);
    SetProc(1, &CHistory::EventProc);
}

CHistory::~CHistory() = default;

void CHistory::SetWiring(HistoryWiring wiring) {
    m_w = std::move(wiring);
    // Read from m_w, since the parameter has just been moved from.
    m_voice.SetDevice(m_w.sound, m_w.tasks);
    m_voice.SetArchive(m_w.voice, 0);
    m_voice.SetArchive(m_w.voice2, 1);
}

void CHistory::AddEntry(const ScriptState& state) {
    // A window number out of range falls back to window 0, which keeps both array reads in bounds.
    const uint32_t w = state.currentWindow < kWindowCount ? state.currentWindow : 0;
    m_ring.Add(state.pages[w], state.fonts[w], static_cast<int32_t>(w));
}

bool CHistory::Open() {
    if (m_open || m_ring.Count() == 0) return false;
    if (m_w.listeners) m_w.listeners->Register(this, 0);
    if (m_w.tasks) {
        // Must come before AddTask. After a close in the same frame the task is still linked with
        // its kill mark set, and AddTask leaves such a task as it is; without this the next sweep
        // would unlink the open backlog.
        Revive();
        (void)m_w.tasks->AddTask(this, kPriority);  // already linked when reopened this frame
    }
    if (m_w.suspendGame) m_w.suspendGame(true);
    m_voice.Stop();
    m_top = m_ring.Count() - 1;
    // The track length one entry takes: 10 entries give 51.4 pixels, 100 give 5.14. The count is
    // not zero here, because an empty ring was refused above.
    m_unit = kTrackLength / m_ring.Count();
    m_playing = -1;
    m_voiceRequest = 0;
    m_dirty = true;
    m_closing = false;
    m_pressed = m_released = false;
    m_pressSeen = false;
    m_held = m_pressHit = kNone;
    m_shownCount = 0;
    if (m_w.screen && m_w.screen->HasSurface()) {
        // Taken once, before anything is drawn. Each Draw starts again from this copy, so the tint
        // does not build up, and EventProc puts it back on closing.
        if (!m_screenCopy.HasSurface()) (void)m_screenCopy.Create(kScreenWidth, kScreenHeight);
        (void)Blt(m_screenCopy, 0, 0, kScreenWidth, kScreenHeight, *m_w.screen, 0, 0,
                  pixel_ops::kBltOpaque);
    }
    if (!m_text.HasSurface()) (void)m_text.Create(kTextWidth, kScreenHeight);
    m_open = true;
    return true;
}

// A second call does nothing, so the game is resumed once for each opening. Restoring the screen
// is left to EventProc, which does it just before calling this.
void CHistory::Close() {
    if (!m_open) return;
    m_open = false;
    m_closing = false;
    m_voice.Stop();
    Kill();
    if (m_w.suspendGame) m_w.suspendGame(false);
}

// Messages mostly leave flags for EventProc to act on; only scrolling changes the position at
// once. The answer is 1 for a message used here and 0 for the rest.
int32_t CHistory::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!m_open) return 0;
    switch (msg) {
        case WM_LBUTTONDOWN:
            m_pressed = true;
            return 1;
        case WM_LBUTTONUP:
            m_released = true;
            return 1;
        case WM_RBUTTONUP:
            m_closing = true;
            return 1;
        case WM_KEYUP:
            if (wParam == VK_RETURN) {
                m_closing = true;
            } else if (wParam == VK_PRIOR) {
                Scroll(-1);
            } else if (wParam == VK_NEXT) {
                Scroll(+1);
            } else {
                return 0;
            }
            return 1;
        case WM_MOUSEWHEEL:
            // The cast restores the sign of the wheel step: -120 arrives as 65416 and would
            // otherwise count as positive. Turning towards the user moves to newer entries.
            Scroll(static_cast<int16_t>(HighWord(wParam)) < 0 ? +1 : -1);
            return 1;
        default:
            (void)lParam;
            return 0;
    }
}

void CHistory::Scroll(int32_t delta) {
    if (delta < 0) {
        if (m_top > 0) --m_top;
    } else if (m_top < m_ring.Count() - 1) {
        ++m_top;
    } else {
        // Scrolling past the newest entry asks to close the backlog, while scrolling up at the
        // oldest just stays there.
        m_closing = true;
    }
    m_dirty = true;
}

int32_t CHistory::ThumbTop() const {
    return static_cast<int32_t>(m_top * m_unit + 40);
}

// Not a pure query: a hit on a voice button also stores the request, the name and the entry. The
// buttons are looked up in m_shown, so the answer matches what Draw last laid out.
int32_t CHistory::HitTest(int32_t x, int32_t y) {
    if (x > kBarX && x < kBarX + kBarWidth) {
        if (y >= 1 && y <= 19) return kTopArrow;
        if (y >= 581 && y <= 599) return kBottomArrow;
        if (y >= 21 && y <= 39) return kUpperArrow;
        if (y >= 561 && y <= 579) return kLowerArrow;
        if (m_ring.Count() > 0) {
            const double t = m_top * m_unit + 40;
            // Tested before the track, so what remains of the track is either above or below the
            // thumb. With 10 entries and m_top 9 the thumb starts at 502.6, and a press at y 300
            // is on the track above. The extra 4 covers the two end caps.
            if (t <= y && y < t + m_unit + 4) return kThumb;
            if (y >= 41 && y < 560) return y < t ? kTrackAbove : kTrackBelow;
        }
        return kNone;
    }
    for (int32_t i = 0; i < m_shownCount; ++i) {
        const Shown& s = m_shown[static_cast<size_t>(i)];
        if (!s.voice) continue;
        const int32_t bx = s.x + 8, by = s.y + 8;
        if (x > bx && x < bx + kButton && y > by && y < by + kButton) {
            m_voiceRequest = 1;
            // The name is copied because a redraw may refill m_shown before the voice is started.
            m_voiceName = s.voiceName;
            m_voiceEntry = s.ring;
            return kVoiceButton;
        }
    }
    return kNone;
}

// Runs once for each EventProc pass while the button is down, so held arrows and track presses
// keep scrolling.
void CHistory::PressAt(int32_t x, int32_t y) {
    // A voice button answers the press once, not every frame it is held.
    const bool first = !m_pressSeen;
    m_pressSeen = true;
    const int32_t request = m_voiceRequest;
    const int32_t hit = HitTest(x, y);
    // HitTest has just set the request to 1 again. Putting the earlier value back lets a request
    // already at 2 go on to play instead of starting over.
    if (!first && hit == kVoiceButton) m_voiceRequest = request;
    if (first) m_pressHit = hit;
    const bool outsideBar = !(x > kBarX && x < kBarX + kBarWidth);
    if (m_held == kThumb && (hit == kTrackAbove || hit == kTrackBelow || outsideBar)) {
        // Dragging goes on when the pointer leaves the bar sideways. With 10 entries, y 200 gives
        // 152 / 51.4, so entry 2 comes to the top; the clamp below catches values beyond either
        // end.
        m_top = static_cast<int32_t>((y - 48) / m_unit);
    } else {
        if (hit != m_held) m_held = kNone;
        switch (hit) {
            case kTopArrow:
                m_top -= 5;
                break;
            case kUpperArrow:
            case kTrackAbove:
                m_top -= 1;
                break;
            case kBottomArrow:
                m_top += 5;
                break;
            case kLowerArrow:
            case kTrackBelow:
                m_top += 1;
                break;
            default:
                break;
        }
        // A voice button is not recorded as held, which is why the release test also needs
        // m_pressHit.
        if (hit >= kTopArrow && hit <= kTrackBelow) m_held = hit;
    }
    m_top = std::clamp(m_top, 0, std::max(0, m_ring.Count() - 1));
    m_dirty = true;
}

void CHistory::EventProc() {
    if (!m_open) return;
    if (m_closing) {
        if (m_w.screen && m_screenCopy.HasSurface())
            (void)Blt(*m_w.screen, 0, 0, kScreenWidth, kScreenHeight, m_screenCopy, 0, 0,
                      pixel_ops::kBltOpaque);
        Close();
        return;
    }
    // A pass that carried out a command ends here. The press and release flags stay set for the
    // next pass.
    if (m_w.runPendingCommand && m_w.runPendingCommand()) return;
    // A press and its release in one frame: the press is seen first.
    if (m_pressed && m_released && !m_pressSeen) {
        const auto [x, y] = GetMousePos();
        PressAt(x, y);
    }
    if (m_released) {
        m_released = false;
        m_pressed = false;
        // Only a click away from every control closes; a release whose press the backlog
        // never saw (the click that opened it) is ignored.
        if (m_pressSeen && m_held == kNone && m_pressHit == kNone) m_closing = true;
        m_held = kNone;
        m_pressHit = kNone;
        m_pressSeen = false;
        m_dirty = true;
    }
    if (m_voiceRequest == 0) {
        if (m_playing >= 0 && !m_voice.IsPlaying()) {
            m_playing = -1;
            m_dirty = true;
        }
    } else if (m_voiceRequest == 1) {
        // A request waits one pass at 2 before the voice starts, so a Draw can come between the
        // click and the playing.
        m_voiceRequest = 2;
    } else {
        m_voiceRequest = 0;
        m_voice.Stop();
        m_voice.SetVolume(CSoundChannel::VolumeFromStep(m_w.system ? m_w.system->voiceVolume : 0));
        m_voice.SetMute(m_w.system ? m_w.system->voiceMute : 0);
        if (m_voice.Play(CSoundChannel::kStream, m_voiceName, 0) == CSoundChannel::kPlayOk)
            m_playing = m_voiceEntry;
        m_dirty = true;
    }
    if (m_pressed) {
        const auto [x, y] = GetMousePos();
        PressAt(x, y);
    }
}

void CHistory::Frame() {
    EventProc();
    Draw();
}

void CHistory::Draw() {
    // While closing nothing more is painted, and m_dirty stays set. EventProc restores the screen
    // and ends the backlog.
    if (!m_open || !m_dirty || m_closing) return;
    m_dirty = false;
    m_shownCount = 0;
    if (m_text.HasSurface()) {
        (void)Fill(m_text, 0, 0, m_text.Width(), m_text.Height(), 0, 0, 0);
        // Alpha is cleared along with the colour, so places without text let the tinted screen
        // show through.
        m_text.AlphaPlane().FillAll(0);
    }
    PageDrawContext ctx;
    ctx.renderer = m_w.renderer;
    if (m_w.system) ctx.settings = TextSettingsFrom(*m_w.system);
    ctx.system = m_w.system;
    // Entries run downwards from m_top to newer ones, at most kShownMax of them, which also bounds
    // the index into m_shown.
    const int32_t n = std::min(kShownMax, m_ring.Count() - m_top);
    int32_t y = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = m_top + i;
        const HistoryEntry& e = m_ring.Entry(k);
        Shown& s = m_shown[static_cast<size_t>(m_shownCount++)];
        s = Shown{};
        s.ring = k;
        int32_t shift = 0;
        const char* voice = nullptr;
        if (AnyVoice(e.page, &voice)) {
            s.voice = true;
            // The last byte stays zero from the reset above, so a name cut to 31 characters is
            // still ended.
            std::strncpy(s.voiceName, voice, sizeof s.voiceName - 1);
            shift = 20;
        }
        if (e.page.speakerName[0] != 0) {
            if (m_text.HasSurface() && ctx.renderer)
                DrawPage(m_text, e.page, 38, y + shift + 30, 0, ctx);
            if (m_w.tables && m_w.namePlates && m_text.HasSurface()) {
                if (auto plate = m_w.tables->FindNamePlate(e.page.speakerName))
                    CopyWithAlpha(m_text, 8, y + shift, *m_w.namePlates, plate->first,
                                  plate->second, CMesWinDraw::kPlateWidth,
                                  CMesWinDraw::kPlateHeight);
            }
            // Added after the plate is drawn, so that it counts only towards the height; the text
            // call above adds its own 30.
            shift += 30;
        } else if (m_text.HasSurface() && ctx.renderer) {
            DrawPage(m_text, e.page, 8, y + shift, 0, ctx);
        }
        s.x = 0;
        s.y = y;
        s.width = kTextWidth;
        // With a text height of 48, a voice and a speaker, this is 48 + 50 + 10 = 108, and the
        // next entry starts at y 128.
        s.height = std::max(0, e.page.extentHeight) + shift + 10;
        // The entry that reaches the bottom edge is already counted, so it is still shown, cut off
        // at the edge by the copy below.
        if (y + s.height >= kScreenHeight) break;
        y += s.height + 20;
    }
    if (!m_w.screen || !m_w.screen->HasSurface()) return;
    CDirectDrawSurface& screen = *m_w.screen;
    if (m_screenCopy.HasSurface())
        (void)Blt(screen, 0, 0, kScreenWidth, kScreenHeight, m_screenCopy, 0, 0,
                  pixel_ops::kBltOpaque);
    if (m_w.system)
        (void)Tint(screen, std::clamp(m_w.system->windowAlpha, 0, 255),
                   static_cast<uint8_t>(std::clamp(m_w.system->windowRed, 0, 255)),
                   static_cast<uint8_t>(std::clamp(m_w.system->windowGreen, 0, 255)),
                   static_cast<uint8_t>(std::clamp(m_w.system->windowBlue, 0, 255)));
    // A picture without an alpha plane is drawn by colour key instead.
    const int32_t pictureMode = m_w.systemPicture && m_w.systemPicture->HasAlpha()
                                    ? pixel_ops::kBltAlpha
                                    : pixel_ops::kBltKeyed;
    for (int32_t i = 0; i < m_shownCount; ++i) {
        const Shown& s = m_shown[static_cast<size_t>(i)];
        if (s.voice && m_w.systemPicture && m_w.systemPicture->HasSurface())
            (void)Blt(screen, s.x + 8, s.y + 8, kButton, kButton, *m_w.systemPicture, 40,
                      m_playing == s.ring ? 85 : 65, pictureMode);
        if (m_text.HasSurface()) {
            const int32_t h = std::min(s.height, kScreenHeight - s.y);
            if (h > 0)
                (void)Blt(screen, s.x, s.y, s.width, h, m_text, s.x, s.y, pixel_ops::kBltAlpha);
        }
    }
    DrawScrollBar();
    screen.MarkDirty(0, 0, kScreenWidth, kScreenHeight);
}

// Uses the screen unchecked; Draw calls it only after making sure that the screen has a surface.
void CHistory::DrawScrollBar() {
    CDirectDrawSurface* pic = m_w.systemPicture;
    if (!pic || !pic->HasSurface()) return;
    CDirectDrawSurface& screen = *m_w.screen;
    const int32_t mode = pic->HasAlpha() ? pixel_ops::kBltAlpha : pixel_ops::kBltKeyed;
    struct Arrow {
        int32_t part, y, row;
    };
    static constexpr Arrow kArrows[] = {{kTopArrow, 0, 65},
                                        {kUpperArrow, 20, 85},
                                        {kLowerArrow, 560, 105},
                                        {kBottomArrow, 580, 125}};
    for (const Arrow& a : kArrows)
        (void)Blt(screen, kBarX, a.y, kButton, kButton, *pic, m_held == a.part ? 20 : 0, a.row,
                  mode);
    const int32_t t = ThumbTop();
    // The thumb is a 2-row cap, one row stretched to unit + 1, and a second cap that overlaps it
    // by a row. With 10 entries at m_top 0 it covers rows 40 to 94, in step with the height
    // HitTest uses.
    const int32_t unit = static_cast<int32_t>(m_unit);
    (void)Blt(screen, kBarX, t, kBarWidth, 2, *pic, 0, 145, mode);
    (void)HardwareStretchBlt(screen, kBarX, t + 2, kBarWidth, unit + 1, *pic, 0, 147, kBarWidth, 1);
    (void)Blt(screen, kBarX, t + unit + 2, kBarWidth, 2, *pic, 0, 148, mode);
}

}  // namespace tessaroy
