// The music gallery, the picture gallery and the scene recollection.
#include "screens/gallery_modes.h"

#include <string>

#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "platform/messages.h"
#include "script/data_tables.h"

namespace tessaroy {

namespace {

// Supplies the three gallery modes: music tracks, seen pictures and recollection scenes. Each maps
// page slots to table entries, draws them from numbered sheets and handles slot clicks. ClickSlot
// prepares the action and usually sets phase 2; SlotPhase carries on in a later pass, once m_link
// is not busy. For music that starts the track, for pictures it steps through the entry's images,
// and for scenes it fades the page back in after the scene has ended.
constexpr int32_t kScreenW = 800, kScreenH = 600;

// The format must hold exactly one %d. Zeros in the callers' formats are literal, not padding:
// page 2 gives cg002.bmp, page 10 would give cg0010.bmp. Names are cut at 63 characters.
std::string Numbered(const char* format, int32_t n) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<int>(n));
    return name;
}

int32_t BlendOf(const CDirectDrawSurface& s) {
    return s.HasAlpha() ? 2 : 0;
}

}  // namespace

// ---- Music -------------------------------------------------------------------------------

int32_t CModeBgm::EntryCount() const {
    return m_ctx.tables ? m_ctx.tables->MusicCount() : 0;
}

int32_t CModeBgm::CountPages() const {
    // Every track on a page of its own: a table of 10 has two pages, not one.
    const int32_t pages = (EntryCount() + 8) / 9;
    // An empty or missing table still has one page, so the counter and the page buttons have
    // something to work with.
    return pages > 0 ? pages : 1;
}

bool CModeBgm::Available(int32_t entry) const {
    return entry >= 0 && entry < EntryCount();
}

// Rows are 50 apart but 45 high, so the 5 pixels between them belong to no slot.
void CModeBgm::SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
    *x = 407;
    *y = 111 + 50 * k;
    *w = 345;
    *h = 45;
}

void CModeBgm::LoadSheets() {
    LoadPicture(m_sheet, Numbered("bgm_parts00%d.bmp", m_page + 1));
}

void CModeBgm::DrawSlots(CDirectDrawSurface& dst) {
    if (!m_sheet.HasSurface()) return;
    const bool playing = m_ctx.trackPlaying && m_ctx.trackPlaying();
    for (int32_t k = 0; k < m_slotsPerPage; ++k) {
        int32_t x, y, w, h;
        SlotRect(k, &x, &y, &w, &h);
        // The states are columns of the sheet: 0 plain, 1 hovered, 2 playing, 3 unavailable. Hover
        // wins over playing. The playing track in slot 2, not hovered, is copied from x 2 * 345 =
        // 690, y 2 * 45 = 90.
        int32_t state = 0;
        if (!Available(Entry(k)))
            state = 3;
        else if (m_item == kFirstSlot + k)
            state = 1;
        else if (playing && m_track == Entry(k))
            state = 2;
        Blt(dst, x, y, w, h, m_sheet, state * w, k * h, BlendOf(m_sheet));
    }
}

void CModeBgm::ClickSlot(int32_t k) {
    const int32_t track = Entry(k);
    m_clicked = 0;
    // m_track keeps its value when a track runs out by itself, so it alone does not prove that
    // something plays. With this test, a click on a finished track starts it again instead of
    // silencing it.
    if (m_ctx.trackPlaying && m_ctx.trackPlaying()) {
        if (m_ctx.stopTrack) m_ctx.stopTrack();
        if (track == m_track) {
            // The playing track clicked again: silence.
            m_track = -1;
            m_phase = 0;
            ShowPage();
            return;
        }
    }
    m_track = track;
    m_phase = 2;
}

void CModeBgm::SlotPhase() {
    m_phase = 0;
    // The music channel is separate from the track channel, so it has to be stopped or both would
    // sound together.
    if (m_ctx.stopMusic) m_ctx.stopMusic();
    auto file = m_ctx.tables ? m_ctx.tables->MusicFile(m_track) : std::nullopt;
    if (file && !file->empty() && m_ctx.playTrack) m_ctx.playTrack(*file);
    // Drawn after the track was started, because DrawSlots asks whether one is playing.
    ShowPage();
}

void CModeBgm::Released() {
    if (m_ctx.stopTrack) m_ctx.stopTrack();
    m_track = -1;
}

// ---- Pictures ----------------------------------------------------------------------------

int32_t CModeCG::EntryCount() const {
    return m_ctx.tables ? m_ctx.tables->PictureRowCount() : 0;
}

int32_t CModeCG::CountPages() const {
    return EntryCount() / 10 + 1;
}

// Locked unless both the table and the seen-callback exist and the row yields a name other than
// "noflg".
bool CModeCG::Available(int32_t entry) const {
    if (!m_ctx.tables || !m_ctx.pictureSeen) return false;
    auto first = m_ctx.tables->PictureRowSeen(entry, m_ctx.pictureSeen);
    return first && *first != "noflg";
}

// Two columns of five, filled downwards: slot 7 is at x 616, y 74 + 100 * 2 = 274.
void CModeCG::SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
    *x = k < 5 ? 416 : 616;
    *y = 74 + 100 * (k % 5);
    *w = 126;
    *h = 96;
}

void CModeCG::LoadSheets() {
    LoadPicture(m_sheet, Numbered("cg00%d.bmp", m_page + 1));
    // The locked sheet does not depend on the page, so it is loaded once and kept across page
    // turns.
    if (!m_lockedSheet.HasSurface()) LoadPicture(m_lockedSheet, "cg000.bmp");
}

void CModeCG::DrawSlots(CDirectDrawSurface& dst) {
    for (int32_t k = 0; k < m_slotsPerPage; ++k) {
        int32_t x, y, w, h;
        SlotRect(k, &x, &y, &w, &h);
        const bool open = Available(Entry(k));
        CDirectDrawSurface& sheet = open ? m_sheet : m_lockedSheet;
        // The sheet has the page's two-column layout without gaps: slot 7 is taken from x 126, y 2
        // * 96 = 192.
        if (sheet.HasSurface())
            Blt(dst, x, y, w, h, sheet, k < 5 ? 0 : 126, (k % 5) * 96, BlendOf(sheet));
        if (open && m_item == kFirstSlot + k) Highlight(dst, k);
    }
}

void CModeCG::ClickSlot(int32_t k) {
    m_entry = Entry(k);
    m_viewed = 0;
    // Set in advance, so the first picture appears without a second click.
    m_advance = true;
    m_phase = 2;
}

// WndProc asks here only while no effect is running. A left click requests the next picture, a
// right click goes to phase 3, which closes the viewer; SlotPhase does the work in a later pass.
bool CModeCG::ViewerInput(uint32_t msg) {
    if (m_phase < 2) return false;
    if (msg == WM_LBUTTONUP) {
        m_advance = true;
    } else if (msg == WM_RBUTTONUP) {
        if (m_ctx.playClick) m_ctx.playClick(2);
        m_phase = 3;
    }
    return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP;
}

void CModeCG::Show(const std::string& name, int32_t mode) {
    if (!LoadPicture(m_picture, name)) return;
    const int32_t w = m_picture.Width(), h = m_picture.Height();
    CDirectDrawSurface* screen = Screen();
    if (mode >= 1 && mode <= 4 && screen && m_ctx.transitions && w >= kScreenW && h >= kScreenH) {
        // The distance the picture extends past the screen. For an 800 x 1200 picture bottom is
        // 600, so mode 1 scrolls from (0, 0) to (0, 600) and mode 3 goes back the other way; modes
        // 2 and 4 do the same sideways.
        const int32_t bottom = h - kScreenH, right = w - kScreenW;
        const int32_t from[4][2] = {{0, 0}, {0, 0}, {0, bottom}, {right, 0}};
        const int32_t to[4][2] = {{0, bottom}, {right, 0}, {0, 0}, {0, 0}};
        const int32_t i = mode - 1;
        CScrollTransition& scroll = m_ctx.transitions->scroll;
        scroll.Start(4000, from[i][0], from[i][1], to[i][0], to[i][1], screen, &m_picture, 1);
        scroll.SetSkippable(1);
        Wait(scroll.Link());
        return;
    }
    int32_t sx = 0, sy = 0;
    // Modes 5 and 6 show the bottom or right end without scrolling: a height of 1000 gives sy 400.
    // Smaller pictures start at 0.
    if (mode == 5) sy = h > kScreenH ? h - kScreenH : 0;
    if (mode == 6) sx = w > kScreenW ? w - kScreenW : 0;
    if (mode != 0 && mode != 5 && mode != 6) return;  // another mode shows nothing new
    if (!m_work.HasSurface()) return;
    // Blackened first, so a picture smaller than the screen is not framed by remains of the last
    // one.
    Fill(m_work, 0, 0, kScreenW, kScreenH, 0, 0, 0);
    Blt(m_work, 0, 0, kScreenW, kScreenH, m_picture, sx, sy, 0);
    CrossTo(m_work);
}

void CModeCG::SlotPhase() {
    if (m_phase == 2) {
        // Stays on the current picture until a click sets the flag.
        if (!m_advance) return;
        m_advance = false;
        const PictureRow* row = m_ctx.tables ? m_ctx.tables->Pictures(m_entry) : nullptr;
        // The entry ends at a missing row, after its last pair or at an empty name. With two
        // pictures, the opening click shows the first, the next click the second, and the third
        // click ends here with m_viewed at 2.
        if (!row || m_viewed < 0 || m_viewed >= static_cast<int32_t>(row->pairs.size()) ||
            row->pairs[static_cast<size_t>(m_viewed)].second.empty()) {
            m_phase = 3;
            return;
        }
        const auto& [mode, name] = row->pairs[static_cast<size_t>(m_viewed)];
        // Counted before showing, so a picture that cannot be loaded is passed over by the next
        // click.
        ++m_viewed;
        Show(name, mode);
        return;
    }
    m_phase = 0;
    m_clicked = 0;
    m_viewed = -1;
    // This phase is reached only when m_link is not busy, so no scroll awaited through it is still
    // reading the picture.
    m_picture.Release();
    DrawPage(m_work);
    CrossTo(m_work);
}

// ---- Scene recollection --------------------------------------------------------------------

int32_t CModeScene::EntryCount() const {
    return m_ctx.tables ? m_ctx.tables->SceneCount() : 0;
}

int32_t CModeScene::CountPages() const {
    return EntryCount() / 5 + 1;
}

// Locked without tables or variables, or when the script name is absent, empty or "noflg". The
// variables are consulted on each call, so a changed flag shows at the next draw.
bool CModeScene::Available(int32_t entry) const {
    if (!m_ctx.tables || !m_ctx.vars) return false;
    auto script = m_ctx.tables->SceneScript(entry, *m_ctx.vars);
    return script && !script->empty() && *script != "noflg";
}

// The clickable width of 350 includes the 14 pixel gap, so pointing between thumbnail and caption
// still hits the slot.
void CModeScene::SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
    *x = 406;
    *y = 74 + 100 * k;
    *w = 126 + 14 + 210;  // the thumbnail, the gap and the caption
    *h = 96;
}

void CModeScene::LoadSheets() {
    LoadPicture(m_sheet, Numbered("mem%d.bmp", m_page + 1));
    if (!m_lockedSheet.HasSurface()) LoadPicture(m_lockedSheet, "mem_no.bmp");
}

void CModeScene::DrawSlots(CDirectDrawSurface& dst) {
    for (int32_t k = 0; k < m_slotsPerPage; ++k) {
        const int32_t y = 74 + 100 * k;
        const bool open = Available(Entry(k));
        CDirectDrawSurface& sheet = open ? m_sheet : m_lockedSheet;
        if (sheet.HasSurface()) {
            Blt(dst, 406, y, 126, 96, sheet, 0, k * 96, BlendOf(sheet));
            Blt(dst, 546, y, 210, 96, sheet, 126, k * 96, BlendOf(sheet));
        }
        if (open && m_item == kFirstSlot + k) {
            // Two tints instead of Highlight, which would also brighten the background in the gap.
            TintRect(dst, 406, y, 126, 96, 128, 255, 255, 255);
            TintRect(dst, 546, y, 210, 96, 128, 255, 255, 255);
        }
    }
}

void CModeScene::ClickSlot(int32_t k) {
    const int32_t entry = Entry(k);
    auto script =
        m_ctx.tables && m_ctx.vars ? m_ctx.tables->SceneScript(entry, *m_ctx.vars) : std::nullopt;
    m_clicked = 0;
    if (m_ctx.stopMusic) m_ctx.stopMusic();
    // The scene receives m_link to report its end. If it cannot start, phase 0 makes the page
    // usable again at once.
    if (!script || !m_ctx.startScene || !m_ctx.startScene(*script, entry, m_link)) {
        m_phase = 0;
        ShowPage();
        return;
    }
    // Until the scene ends and tells the link.
    m_link.SetBusy(1);
    m_link.SetDone(0);
    // SlotPhase does not run yet: EventProc waits on the busy link until the scene is over.
    m_phase = 2;
}

void CModeScene::SlotPhase() {
    m_phase = 0;
    // Drops the old hover, so the page fades in without a highlight; the next free pass looks up
    // the pointer again.
    m_item = 0;
    DrawPage(m_work);
    CrossTo(m_work);
}

}  // namespace tessaroy
