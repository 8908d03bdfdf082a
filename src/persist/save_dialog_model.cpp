// The save/load dialog's logic and the game's host for it.
#include "persist/save_dialog_model.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/error_log.h"
#include "core/sjis.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "script/script_data.h"
#include "script/system_data.h"

namespace tessaroy {

namespace {

// Holds the dialog's rules over a table with one row per slot. Opening it fills the table from the
// save folder, lays out the pages, sorts them and selects the last used slot, in that order. The
// shown order is a separate list of slot numbers and the selection is a set of them, so sorting
// moves neither the table nor the selection. Edits to a save go to its file first and reach the
// table only if the write succeeded. Questions, warnings and the save or load itself pass through
// the host, which here is the running game.
constexpr const char* kEmptyDate = "0000 00/00 00:00";
// Marks a row emptied while the dialog is open; the next opening fills it with kEmptyDate like any
// other empty row.
constexpr const char* kDeletedDate = "0000/00/00/00:00";
constexpr const char* kNoData = "NO DATA";
// A file that is there but cannot be read back (damaged, cut short, not a save of this game).
constexpr const char* kUnusableUtf8 = "このデータは使用できません";

}  // namespace

// Red is the low byte. For kSavedColour, 0xB4DCDC, red and green are 220 and blue 180, so the hue
// is 60 * (220 - 180) / 40 = 60. Greys, white included, give 0, the same as pure red.
int32_t ColourHue(uint32_t colour) {
    const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == mn) return 0;
    const double d = mx - mn;
    double h;
    if (mx == r)
        h = 60.0 * (g - b) / d;
    else if (mx == g)
        h = 60.0 * (b - r) / d + 120.0;
    else
        h = 60.0 * (r - g) / d + 240.0;
    // Happens when red is highest and blue exceeds green: 0x8000FF gives about -30.1, which
    // becomes 329 after the turn and the cut to a whole number.
    if (h < 0) h += 360.0;
    return static_cast<int32_t>(h) % 360;
}

// ---- the game's host ----

bool CGameSaveHost::Confirm(std::string_view text, std::string_view caption) {
    return ShowMessageBox(m_owner, text, caption, MB_OKCANCEL | MB_DEFBUTTON2) == IDOK;
}

void CGameSaveHost::Warn(std::string_view text, std::string_view caption) {
    ShowMessageBox(m_owner, text, caption, MB_OK);
}

std::optional<uint32_t> CGameSaveHost::ChooseColour(uint32_t initial) {
    // Without a chooser the answer is the same as a cancelled one, so the model changes nothing.
    if (!m_chooseColour) return std::nullopt;
    return m_chooseColour(initial);
}

std::tm CGameSaveHost::LocalTime() {
    return LocalTimeNow();
}

std::string CGameSaveHost::SceneTitle() {
    return std::string(FieldText(m_data.State().sceneTitle));
}

std::string CGameSaveHost::PageComment() {
    return PageCommentText(m_data.CurrentPage());
}

bool CGameSaveHost::SaveSlot(int32_t slot, const SlotInfo& info) {
    // Has to run before SaveGame, which writes the data this callback may still update.
    if (m_beforeSave) m_beforeSave();
    auto header = std::make_unique<SaveHeader>();
    // Without a picture source the thumbnail stays all zeros instead of holding leftover memory.
    std::memset(header.get(), 0, sizeof *header);
    header->info = info;
    if (m_picture) MakeThumbnail(m_picture(), header->thumbnail);
    return SaveGame(slot, *header, m_data, m_readFlags, m_base, m_owner);
}

LoadGameResult CGameSaveHost::LoadSlot(int32_t slot) {
    std::string error;
    return LoadGame(slot, m_data, m_readFlags, m_base, &error);
}

// ---- the model ----

void CSaveDialogModel::SetEmpty(Row& r, const char* dateText) {
    const int32_t slot = r.slot;
    const bool exists = r.fileExists;
    r = Row{};
    r.slot = slot;
    r.fileExists = exists;
    r.dateShown = dateText;
    r.nameShown = kNoData;
}

// Every slot is first made empty, then those with a file are filled in. A file whose header cannot
// be read leaves fileExists true and used false: the row is not free, yet it can be chosen and
// overwritten.
void CSaveDialogModel::Fill() {
    for (int32_t s = 0; s < kSlotTableSize; ++s) {
        Row& r = MutableSlot(s);
        r.slot = s;
        r.fileExists = false;
        SetEmpty(r, kEmptyDate);
    }
    for (int32_t s : ListSaveSlots(m_base)) {
        Row& r = MutableSlot(s);
        r.fileExists = true;
        std::string why;
        std::optional<SaveHeader> h = ReadSaveHeader(s, m_base, &why);
        if (!h) {
            ErrorLog().Printf("save dialog: %s cannot be used: %s", SaveFilePath(m_base, s).c_str(),
                              why.c_str());
            r.nameShown = Cp932(kUnusableUtf8);
            continue;
        }
        r.info = h->info;
        r.used = true;
        r.colour = r.info.colour;
        r.dateShown = FieldText(r.info.dateText);
        r.nameShown = FieldText(r.info.scenarioName);
    }
}

// Shows slots 1 to 100 at most, in whole pages reaching the highest slot with a file; slot 0 is
// not listed. With 23 as the highest, (23 + 9) / 10 gives 3 pages.
void CSaveDialogModel::LayOut() {
    int32_t highest = 0, usedShown = 0;
    for (int32_t s = 1; s <= kMaxPages * kRowsPerPage; ++s)
        if (Slot(s).fileExists) highest = s;
    int32_t pages = (highest + kRowsPerPage - 1) / kRowsPerPage;
    for (int32_t s = 1; s <= pages * kRowsPerPage; ++s)
        if (Slot(s).fileExists) ++usedShown;
    // Adds a page when the shown ones are full, so there is a free row to save to: 30 files in
    // slots 1 to 30 give 4 pages. An empty folder also passes, 0 being equal to 0, and gets its
    // first page here.
    if (usedShown == pages * kRowsPerPage) ++pages;
    pages = std::clamp(pages, 1, kMaxPages);
    m_rows.clear();
    for (int32_t s = 1; s <= pages * kRowsPerPage; ++s) m_rows.push_back(s);
}

void CSaveDialogModel::Open(Mode mode) {
    m_mode = mode;
    m_closed = false;
    // Cancelled is the starting answer; only a save that closes the dialog or a successful load
    // turns it false.
    m_cancelled = true;
    m_selected.clear();
    m_comment.clear();
    m_commentChanged = false;
    Fill();
    LayOut();
    // The stored settings are brought into range before use, as the kind is later compared with
    // the SortKind values.
    m_settings.sortKind = std::clamp(m_settings.sortKind, 0, 3);
    m_settings.sortDirection = m_settings.sortDirection ? 1 : 0;
    ApplySort();
    // Looked up after the sort because selection goes by row. A last slot that is not shown falls
    // back to the top row.
    int32_t last = RowOfSlot(m_settings.lastSlot);
    SelectRow(last >= 0 ? last : 0);
}

std::string CSaveDialogModel::Title() const {
    return Cp932(m_mode == kSave ? "セーブするファイルを選択して下さい"
                                 : "ロードするファイルを選択して下さい");
}

std::string CSaveDialogModel::ActionText() const {
    return Cp932(m_mode == kSave ? "セーブ" : "ロード");
}

int32_t CSaveDialogModel::RowOfSlot(int32_t slot) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == slot) return static_cast<int32_t>(i);
    return -1;
}

void CSaveDialogModel::SelectRow(int32_t row) {
    m_selected.clear();
    // A row out of range leaves nothing selected, whereas ToggleRow ignores it and keeps the
    // selection.
    if (row >= 0 && row < RowCount()) m_selected.insert(m_rows[static_cast<size_t>(row)]);
    ShowSelection();
}

void CSaveDialogModel::ToggleRow(int32_t row) {
    if (row < 0 || row >= RowCount()) return;
    const int32_t slot = m_rows[static_cast<size_t>(row)];
    if (!m_selected.erase(slot)) m_selected.insert(slot);
    ShowSelection();
}

// Gives -1 both for no selection and for several, so actions on one save need only this check.
int32_t CSaveDialogModel::SingleSlot() const {
    return m_selected.size() == 1 ? *m_selected.begin() : -1;
}

// Runs on each selection call, even for the same row, and drops a comment edit that was not
// stored. The thumbnail is read from the file again, because the table keeps only the header's
// info.
void CSaveDialogModel::ShowSelection() {
    m_thumbnail.clear();
    m_comment.clear();
    m_commentChanged = false;
    const int32_t slot = SingleSlot();
    if (slot < 0 || !Slot(slot).used) return;
    m_comment = FieldText(Slot(slot).info.comment);
    if (std::optional<SaveHeader> h = ReadSaveHeader(slot, m_base))
        m_thumbnail.assign(h->thumbnail, h->thumbnail + kThumbnailBytes);
}

// A damaged file has no readable importance and so never counts as protected.
bool CSaveDialogModel::AnySelectedProtected() const {
    for (int32_t s : m_selected)
        if (Slot(s).used && Slot(s).info.importance) return true;
    return false;
}

bool CSaveDialogModel::AllSelectedUsed() const {
    if (m_selected.empty()) return false;
    for (int32_t s : m_selected)
        if (!Slot(s).used) return false;
    return true;
}

// Loading needs just one selected row, even an empty one; DoLoad then warns that there is no data.
// Saving also needs that row to be unprotected.
bool CSaveDialogModel::CanAct() const {
    if (SingleSlot() < 0) return false;
    return m_mode == kLoad || !AnySelectedProtected();
}

bool CSaveDialogModel::CanDelete() const {
    return AllSelectedUsed() && !AnySelectedProtected();
}

bool CSaveDialogModel::CanChooseColour() const {
    return AllSelectedUsed();
}

bool CSaveDialogModel::CanEditComment() const {
    const int32_t slot = SingleSlot();
    return slot >= 0 && Slot(slot).used;
}

void CSaveDialogModel::EditComment(std::string text) {
    if (!CanEditComment()) return;
    // Cut before comparing, so typing past the limit does not mark the comment as changed when the
    // kept part is the same.
    std::string cut(SjisPrefix(text, kCommentMax));
    if (cut == m_comment) return;
    m_comment = std::move(cut);
    m_commentChanged = true;
}

bool CSaveDialogModel::SetComment() {
    if (!CanSetComment()) return false;
    const int32_t slot = SingleSlot();
    SlotInfo edited = Slot(slot).info;
    CopyField(edited.comment, m_comment);
    // A failed write leaves the table and the changed flag as they were, so the player can try
    // again.
    if (!WriteSlotInfo(slot, edited, m_base)) return false;
    MutableSlot(slot).info = edited;
    m_commentChanged = false;
    return true;
}

bool CSaveDialogModel::SetImportance(int32_t row, bool on) {
    if (row < 0 || row >= RowCount()) return false;
    Row& r = MutableSlot(m_rows[static_cast<size_t>(row)]);
    // An empty row has nothing to protect.
    if (!r.used) return false;
    SlotInfo edited = r.info;
    edited.importance = on ? 1 : 0;
    if (!WriteSlotInfo(r.slot, edited, m_base)) return false;
    r.info = edited;
    return true;
}

// Choosing the current kind flips the direction; a new kind keeps the direction in force. From
// number ascending, one click on date puts the newest first and a second puts the oldest first.
void CSaveDialogModel::Sort(SortKind kind) {
    if (kind < kByNumber || kind > kByColour) return;
    if (m_settings.sortKind == kind)
        m_settings.sortDirection = m_settings.sortDirection ? 0 : 1;
    else
        m_settings.sortKind = kind;
    ApplySort();
}

void CSaveDialogModel::ApplySort() {
    const int32_t kind = m_settings.sortKind;
    const int32_t dir = m_settings.sortDirection;
    // Exchanging neighbours keeps rows that compare equal in their order: a stable sort.
    auto before = [&](int32_t a, int32_t b) {
        const Row& x = Slot(a);
        const Row& y = Slot(b);
        if (kind == kByNumber) return dir == 0 ? a < b : a > b;
        // Outside number order, rows without a good save go last in both directions. Two such rows
        // compare equal, which keeps the ordering valid for the sort and leaves them in place.
        if (x.used != y.used) return x.used;
        if (!x.used) return false;
        switch (kind) {
            case kByDate: {
                // Dates are compared as text, which matches time order only while the digits have
                // fixed widths and the largest unit comes first. Direction 0 puts the newest on
                // top.
                int c = std::strcmp(x.info.dateText, y.info.dateText);
                return dir == 1 ? c < 0 : c > 0;
            }
            case kByImportance:
                if (x.info.importance == y.info.importance) return false;
                return dir == 0 ? x.info.importance > y.info.importance
                                : x.info.importance < y.info.importance;
            case kByColour: {
                int32_t hx = ColourHue(x.colour), hy = ColourHue(y.colour);
                return dir == 0 ? hx < hy : hx > hy;
            }
            default:
                return false;
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), before);
}

// Free means no file at all, so damaged files are passed over. With no free row the selection
// stays, but its comment and thumbnail are read afresh.
void CSaveDialogModel::SelectFirstFree() {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!Slot(m_rows[i]).fileExists) {
            SelectRow(static_cast<int32_t>(i));
            return;
        }
    ShowSelection();
}

void CSaveDialogModel::Act(bool closeAfterSave) {
    // Stops a second action in the same frame from saving or loading again after the first closed
    // the dialog.
    if (m_closed) return;
    if (m_mode == kSave)
        DoSave(closeAfterSave);
    else
        DoLoad();
}

void CSaveDialogModel::DoSave(bool closeAfter) {
    if (!m_host.Confirm(Cp932("セーブしてもよろしいですか"), Cp932("セーブ"))) return;
    const int32_t slot = SingleSlot();
    if (slot < 0) return;
    Row& r = MutableSlot(slot);
    if (r.used && r.info.importance) {
        m_host.Warn(Cp932("重要度保護がかかっていますので上書きが出来ません。重要度チェックをはず"
                          "してから再度上書きしてください。"),
                    Cp932("警告！"));
        return;
    }
    // Nothing changes in the table until the file is written.
    if (SaveFileExists(slot, m_base) &&
        !m_host.Confirm(Cp932("上書きしてよろしいですか。"), Cp932("保存")))
        return;
    SlotInfo info;
    FillSlotInfo(info, m_host.LocalTime(), m_host.SceneTitle(), m_host.PageComment(), kSavedColour,
                 0);
    if (!m_host.SaveSlot(slot, info)) return;
    m_settings.lastSlot = slot;
    r.info = info;
    r.used = true;
    r.fileExists = true;
    r.colour = kSavedColour;
    r.dateShown = FieldText(info.dateText);
    r.nameShown = FieldText(info.scenarioName);

    int32_t files = 0;
    for (int32_t s = 1; s <= kMaxPages * kRowsPerPage; ++s)
        if (Slot(s).fileExists) ++files;
    // The rows are always slots 1 to RowCount in some order, so the next page starts at RowCount +
    // 1: ten files on one page add slots 11 to 20. They go at the end and are not sorted in until
    // the next sort.
    if (PageCount() < kMaxPages && files >= RowCount()) {
        const int32_t first = RowCount() + 1;
        for (int32_t s = first; s < first + kRowsPerPage; ++s) m_rows.push_back(s);
    }
    // Moves off the slot just written, so that saving again does not aim at the same file while a
    // free row is left.
    SelectFirstFree();
    // A save that stays open leaves m_cancelled true, so going back afterwards still reports a
    // cancel.
    if (closeAfter) {
        m_cancelled = false;
        m_closed = true;
    }
}

void CSaveDialogModel::DoLoad() {
    if (!m_host.Confirm(Cp932("ロードしてもよろしいですか"), Cp932("ロード"))) return;
    const int32_t slot = SingleSlot();
    if (slot < 0) return;
    // Only a successful load closes the dialog; the other results warn and leave it open for
    // another choice.
    switch (m_host.LoadSlot(slot)) {
        case LoadGameResult::kLoaded:
            m_settings.lastSlot = slot;
            m_cancelled = false;
            m_closed = true;
            return;
        case LoadGameResult::kNoFile:
            m_host.Warn(Cp932("データが選択されていません"), Cp932("警告！"));
            return;
        case LoadGameResult::kDamaged:
        case LoadGameResult::kRefused:
            m_host.Warn(Cp932("このデータは壊れているためロードできません"), Cp932("警告！"));
            return;
    }
}

void CSaveDialogModel::Delete() {
    if (m_selected.empty()) return;
    // One protected save among the selected ones stops the whole deletion, before the question is
    // asked.
    if (AnySelectedProtected()) {
        m_host.Warn(Cp932("重要度保護がかかっていますので削除が出来ません。\n重要度チェックをはずし"
                          "てから再度上書きしてください。"),
                    Cp932("警告！"));
        return;
    }
    if (!m_host.Confirm(Cp932("本当に削除してよろしいですか。"), Cp932("削除"))) return;
    for (int32_t s : m_selected) {
        Row& r = MutableSlot(s);
        if (r.fileExists && !DeleteSaveFile(s, m_base)) {
            ErrorLog().Printf("save dialog: %s cannot be deleted", SaveFilePath(m_base, s).c_str());
            // A file that could not be deleted keeps its row as it was, and the others are still
            // tried.
            continue;
        }
        r.fileExists = false;
        SetEmpty(r, kDeletedDate);
    }
    // The selection and the number of pages stay; this clears the comment and thumbnail of what
    // was deleted.
    ShowSelection();
}

void CSaveDialogModel::ChooseColour() {
    if (!CanChooseColour()) return;
    // Asked once for the whole selection, starting from the colour of its lowest slot number. The
    // answer is then written save by save, and a save whose write fails keeps its old colour. Rows
    // are not sorted again here.
    std::optional<uint32_t> chosen = m_host.ChooseColour(Slot(*m_selected.begin()).colour);
    if (!chosen) return;
    for (int32_t s : m_selected) {
        Row& r = MutableSlot(s);
        SlotInfo edited = r.info;
        edited.colour = *chosen & 0xFFFFFF;
        if (!WriteSlotInfo(s, edited, m_base)) continue;
        r.info = edited;
        r.colour = edited.colour;
    }
}

void CSaveDialogModel::Close() {
    // Leaves m_cancelled alone, so closing without a load or a closing save counts as a cancel.
    m_closed = true;
}

}  // namespace tessaroy
