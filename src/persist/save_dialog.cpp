// Runs the save/load dialog's model through the UI layer.
#include "persist/save_dialog.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "core/sjis.h"
#include "persist/save_dialog_model.h"
#include "platform/dialog_script.h"
#include "platform/frame_sink.h"
#include "platform/save_dialog_ui.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

// Shows the save/load model as a modal dialog and turns clicks, or scripted lines, into calls on
// it. Each frame a fresh UI state is built from the model and drawn; the actions the draw returns
// are applied only after the frame, and the loop ends once the model reports itself closed.
// Scripted lines take a second route to the same model methods. Both routes share one comment
// buffer and one pending colour. The model works in CP932 and the UI in UTF-8, so text is
// converted at this border.
std::string Utf8(std::string_view cp932) {
    return Cp932ToUtf8(cp932);
}

// The snapshot is rebuilt for each draw and copies its texts, but the thumbnail pointer borrows
// the model's buffer. It must not be used after the selection changes, since that refills or
// clears the buffer.
SaveDialogUiState Describe(const CSaveDialogModel& m) {
    SaveDialogUiState s;
    s.title = Utf8(m.Title());
    s.columns = {"NO", Utf8(Cp932("ｾｰﾌﾞ日付")), Utf8(Cp932("ｼﾅﾘｵ名"))};
    const std::set<int32_t>& selected = m.SelectedSlots();
    for (int32_t i = 0; i < m.RowCount(); ++i) {
        const CSaveDialogModel::Row& r = m.RowAt(i);
        SaveDialogUiRow row;
        row.number = std::to_string(r.slot);
        row.date = Utf8(r.dateShown);
        row.name = Utf8(r.nameShown);
        row.colour = r.colour;
        row.checked = r.used && r.info.importance != 0;
        row.selected = selected.count(r.slot) != 0;
        s.rows.push_back(std::move(row));
    }
    s.thumbnail = m.Thumbnail().empty() ? nullptr : m.Thumbnail().data();
    s.saveMode = m.GetMode() == CSaveDialogModel::kSave;
    s.canAct = m.CanAct();
    s.canDelete = m.CanDelete();
    s.canColour = m.CanChooseColour();
    s.canEditComment = m.CanEditComment();
    s.canSetComment = m.CanSetComment();
    s.sortKind = m.SortKindNow();
    // The set is ordered, so with several rows selected the colour shown is that of the lowest
    // slot number, not of the topmost row.
    if (!selected.empty()) s.colour = m.Slot(*selected.begin()).colour;
    s.buttons = {Utf8(m.ActionText()), "適用", "削除", "色設定", "戻る",
                 "コメントを設定",     "番号", "日付", "重要度", "色"};
    s.tips = {"データを保存してゲームに戻る",
              s.saveMode ? "データを保存" : "データを読込",
              "選択中のデータを削除",
              "データの色を設定",
              "戻る",
              "コメントを決定",
              "番号順に並び替え",
              "日付順に並び替え",
              "重要度順に並び替え",
              "設定色順に並び替え",
              "コメント入力領域"};
    if (!s.saveMode) s.tips[0] = "データを読込";
    return s;
}

}  // namespace

// The result tells only whether the line was understood. A well-formed action that the model
// declines, such as protecting an empty row, still returns true.
bool ApplySaveDialogLine(CSaveDialogModel& m, const DialogLine& line,
                         std::optional<uint32_t>* pendingColour) {
    const std::string& arg = line.argument;
    auto number = [](std::string_view text, int32_t* out) {
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
        // The whole text has to be a number: "12" passes, while "12x", " 12" and an empty argument
        // are refused.
        return ec == std::errc() && p == text.data() + text.size();
    };
    int32_t n = 0;
    // These count shown rows from 0, so after a sort the same number can mean another save; "slot"
    // below names the slot itself and finds its row.
    if (line.action == "select" || line.action == "toggle") {
        if (!number(arg, &n) || n < 0 || n >= m.RowCount()) return false;
        line.action == "select" ? m.SelectRow(n) : m.ToggleRow(n);
        return true;
    }
    if (line.action == "slot") {
        if (!number(arg, &n) || n < 0 || n >= kSlotTableSize || m.RowOfSlot(n) < 0) return false;
        m.SelectRow(m.RowOfSlot(n));
        return true;
    }
    if (line.action == "protect") {
        // Takes a row and a flag parted by one space: "3 1" protects row 3 and "3 0" frees it. A
        // second space would start the flag's text and make it fail to parse.
        const size_t space = arg.find(' ');
        int32_t on = 0;
        if (space == std::string::npos || !number(arg.substr(0, space), &n) ||
            !number(arg.substr(space + 1), &on) || n < 0 || n >= m.RowCount())
            return false;
        m.SetImportance(n, on != 0);
        return true;
    }
    if (line.action == "sort") {
        // The order must match the values of SortKind, because the index is cast to it. Naming the
        // current kind again reverses the direction.
        static const char* kKinds[] = {"number", "date", "importance", "colour"};
        for (int32_t k = 0; k < 4; ++k)
            if (arg == kKinds[k]) return m.Sort(static_cast<CSaveDialogModel::SortKind>(k)), true;
        return false;
    }
    if (line.action == "comment") {
        // As typed: the text input gives UTF-8; what CP932 cannot hold is not taken.
        std::optional<std::string> cp = Utf8ToCp932(arg);
        if (!cp) return false;
        m.EditComment(*cp);
        return true;
    }
    if (line.action == "setcomment") return m.SetComment(), true;
    if (line.action == "colour") {
        uint32_t v = 0;
        auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v, 16);
        // Exactly six hex digits are taken as red, green, blue. The model keeps red in the low
        // byte, so the outer bytes change places: "FF8000" is read as 0xFF8000 and stored as
        // 0x0080FF.
        if (ec != std::errc() || p != arg.data() + arg.size() || arg.size() != 6) return false;
        *pendingColour = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
        // The model asks its host for a colour, and the host's chooser answers with the pending
        // value. It therefore has to be set before this call, and is cleared afterwards so that it
        // cannot answer a later request.
        m.ChooseColour();
        pendingColour->reset();
        return true;
    }
    if (line.action == "act") return m.Act(true), true;
    if (line.action == "apply") return m.Act(false), true;
    if (line.action == "delete") return m.Delete(), true;
    if (line.action == "back") return m.Close(), true;
    return false;
}

bool OpenSaveDialog(int32_t mode, const SaveDialogContext& ctx) {
    if (!ctx.data) return true;
    std::optional<uint32_t> pendingColour;
    CGameSaveHost host(*ctx.data, ctx.readFlags, ctx.baseFolder, ctx.owner);
    // The thumbnail is of the screen as it was when the dialog opened.
    std::vector<uint32_t> before;
    int32_t beforeW = 0, beforeH = 0;
    if (ctx.picture) {
        const PixelView view = ctx.picture();
        // An empty picture leaves the copy empty, and the picture source below then asks for the
        // live picture at save time.
        if (view.width > 0 && view.height > 0) {
            beforeW = view.width;
            beforeH = view.height;
            before.resize(static_cast<size_t>(beforeW) * static_cast<size_t>(beforeH));
            ConvertToXrgb8888(view, FrameRect{0, 0, beforeW, beforeH}, before.data(), beforeW);
        }
    }
    host.SetPictureSource([&]() -> PixelView {
        // The view points into the copy without owning it. The copy is not resized after this
        // point, so the pointer holds for as long as the dialog runs.
        if (before.empty()) return ctx.picture ? ctx.picture() : PixelView{};
        PixelView v;
        v.pixels = reinterpret_cast<uint8_t*>(before.data());
        v.width = beforeW;
        v.height = beforeH;
        v.pitch = beforeW * 4;
        v.format = kPixelFormat8888;
        return v;
    });
    host.SetBeforeSave(ctx.beforeSave);
    host.SetColourChooser([&](uint32_t) { return pendingColour; });
    // The model keeps references to the host and to the system settings. The host must outlive it,
    // and changes to the sort order or the last slot land directly in the game's settings.
    CSaveDialogModel model(host, ctx.data->System(), ctx.baseFolder);
    model.Open(mode == 0 ? CSaveDialogModel::kSave : CSaveDialogModel::kLoad);

    // The UI edits this buffer in place, so it keeps one size and address throughout. At most 1023
    // bytes are copied in, which leaves a closing zero.
    std::vector<char> comment(1024, 0);
    auto loadComment = [&] {
        std::string text = Utf8(model.CommentText());
        std::fill(comment.begin(), comment.end(), 0);
        std::memcpy(comment.data(), text.data(), std::min(text.size(), comment.size() - 1));
    };
    loadComment();
    SaveDialogUiActions actions;
    DialogRun run;
    run.name = Utf8(model.Title());
    run.draw = [&] {
        SaveDialogUiState state = Describe(model);
        state.comment = comment.data();
        state.commentSize = comment.size();
        ctx.window->NoteUiText(state.title);
        for (const SaveDialogUiRow& r : state.rows) ctx.window->NoteUiText(r.name);
        for (const std::string& b : state.buttons) ctx.window->NoteUiText(b);
        for (const std::string& t : state.tips) ctx.window->NoteUiText(t);
        ctx.window->NoteUiText(state.columns[1] + state.columns[2] + comment.data());
        actions = DrawSaveDialogUi(state);
    };
    run.afterFrame = [&] {
        SaveDialogUiActions a = actions;
        // Cleared once taken, so that a click is not applied again if no new draw comes between
        // two calls.
        actions = SaveDialogUiActions{};
        const std::set<int32_t> before = model.SelectedSlots();
        // Has to come before the row clicks: the typed text belongs to the slot selected while it
        // was typed, and a selection change throws away an unsaved edit.
        if (a.commentEdited) {
            // Typed text CP932 cannot hold is dropped; the box is cut to the field's size.
            model.EditComment(Utf8ToCp932(comment.data()).value_or(model.CommentText()));
            // The box is refilled only when the model kept something other than what was typed, so
            // ordinary typing is not disturbed.
            if (Utf8(model.CommentText()) != comment.data()) loadComment();
        }
        if (a.clickedRow >= 0) {
            if (a.toggleSelection)
                model.ToggleRow(a.clickedRow);
            else
                model.SelectRow(a.clickedRow);
        }
        if (a.checkedRow >= 0) model.SetImportance(a.checkedRow, a.checkedTo);
        if (a.sortKind >= 0) model.Sort(static_cast<CSaveDialogModel::SortKind>(a.sortKind));
        if (a.setComment) model.SetComment();
        if (a.colourChosen) {
            pendingColour = a.colourChosen;
            model.ChooseColour();
            pendingColour.reset();
        }
        if (a.remove) model.Delete();
        if (a.act) model.Act(true);
        if (a.apply) model.Act(false);
        if (a.back) model.Close();
        // A click, or a save that moves on to the next free row, can change the selection; the box
        // then needs the new slot's comment.
        if (model.SelectedSlots() != before) loadComment();
        return !model.Closed();
    };
    run.scripted = [&](const DialogLine& line) {
        const std::set<int32_t> before = model.SelectedSlots();
        const bool known = ApplySaveDialogLine(model, line, &pendingColour);
        // A comment line leaves the selection alone, so it is named here to bring its text into
        // the box.
        if (model.SelectedSlots() != before || line.action == "comment") loadComment();
        return known;
    };
    run.closed = [&] { return model.Closed(); };
    run.cancel = [&] { model.Close(); };
    // A dialog that could not run counts as cancelled, so the caller does not take it for a
    // finished load.
    if (!RunDialog(ctx.window, run)) return true;
    return model.Cancelled();
}

}  // namespace tessaroy
