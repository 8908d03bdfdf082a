// Runs the save/load dialog's model through the UI layer.
#include "persist/save_dialog.h"

#include <cstring>
#include <optional>
#include <vector>

#include "core/sjis.h"
#include "persist/save_dialog_model.h"
#include "platform/save_dialog_ui.h"
#include "platform/text_codec.h"
#include "platform/window.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

std::string Utf8(std::string_view cp932) {
    return Cp932ToUtf8(cp932);
}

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

bool OpenSaveDialog(int32_t mode, const SaveDialogContext& ctx) {
    if (!ctx.data || !ctx.window) return true;
    std::optional<uint32_t> pendingColour;
    CGameSaveHost host(*ctx.data, ctx.readFlags, ctx.baseFolder, ctx.owner);
    host.SetPictureSource(ctx.picture);
    host.SetBeforeSave(ctx.beforeSave);
    host.SetColourChooser([&](uint32_t) { return pendingColour; });
    CSaveDialogModel model(host, ctx.data->System(), ctx.baseFolder);
    model.Open(mode == 0 ? CSaveDialogModel::kSave : CSaveDialogModel::kLoad);

    std::vector<char> comment(1024, 0);
    auto loadComment = [&] {
        std::string text = Utf8(model.CommentText());
        std::fill(comment.begin(), comment.end(), 0);
        std::memcpy(comment.data(), text.data(), std::min(text.size(), comment.size() - 1));
    };
    loadComment();
    SaveDialogUiActions actions;
    auto draw = [&] {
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
    auto afterFrame = [&] {
        SaveDialogUiActions a = actions;
        actions = SaveDialogUiActions{};
        const std::set<int32_t> before = model.SelectedSlots();
        if (a.commentEdited)
            model.EditComment(Utf8ToCp932(comment.data()).value_or(model.CommentText()));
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
        if (model.SelectedSlots() != before) loadComment();
        return !model.Closed();
    };
    if (!ctx.window->RunModal(draw, afterFrame)) return true;
    return model.Cancelled();
}

}  // namespace tessaroy
