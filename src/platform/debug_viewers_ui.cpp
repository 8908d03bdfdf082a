// The developers' viewers drawn with Dear ImGui.
#include "platform/debug_viewers_ui.h"

#include <imgui.h>

#include "platform/window.h"

namespace tessaroy {

namespace {

// Picture keys of UiPicture.
constexpr int32_t kThumbnailPicture = 1;
// Both pictures can be drawn in the same frame, so each goes to UiPicture under its own key.
constexpr int32_t kPreviewPicture = 2;
constexpr float kThumbnailW = 120, kThumbnailH = 90;

// Reports a text to the window and hands it on to ImGui. The pointer belongs to the argument: for
// a literal that is a temporary string, gone at the end of the full expression, so use the result
// directly in the call and don't store it.
const char* Note(PlatformWindow& w, const std::string& utf8) {
    w.NoteUiText(utf8);
    return utf8.c_str();
}

// Must come before the window's Begin, as ImGui applies the position to the next window. When
// place is false the window stays where the user dragged it.
void Place(bool place, int32_t x, int32_t y) {
    if (place)
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)),
                                ImGuiCond_Always);
}

// A list box of rows; answers the row clicked (-1 for none) and whether it was a double click.
int32_t List(PlatformWindow& w, const char* id, const std::vector<std::string>& rows,
             int32_t selected, float height, bool* doubleClicked) {
    int32_t clicked = -1;
    if (ImGui::BeginListBox(id, ImVec2(-1, height))) {
        // Only the rows in view are submitted, so a long list stays cheap and only those rows
        // reach Note.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(rows.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                // Rows with the same text would otherwise share one ImGui id and react together.
                ImGui::PushID(i);
                if (ImGui::Selectable(Note(w, rows[static_cast<size_t>(i)]), i == selected,
                                      ImGuiSelectableFlags_AllowDoubleClick)) {
                    clicked = i;
                    // A double click also reports its row as clicked. The flag is only ever raised
                    // here, so the caller must pass it in as false.
                    if (ImGui::IsMouseDoubleClicked(0)) *doubleClicked = true;
                }
                ImGui::PopID();
            }
        ImGui::EndListBox();
    }
    return clicked;
}

}  // namespace

// Draws one frame from the state and returns what the user did in it; the state itself is not
// changed, so the caller must apply the actions before the next frame. The main window and the
// preview are independent: either can be open without the other.
TaskViewerUiActions DrawTaskViewerUi(PlatformWindow& w, const TaskViewerUiState& s) {
    TaskViewerUiActions a;
    if (s.open) {
        Place(s.place, s.x, s.y);
        // Applied only when the window appears, so a size the user chose lasts while it stays
        // open.
        ImGui::SetNextWindowSize(ImVec2(430, 560), ImGuiCond_Appearing);
        bool open = true;
        if (ImGui::Begin(Note(w, "ﾀｽｸﾋﾞｭｱ"), &open, ImGuiWindowFlags_NoCollapse)) {
            ImGui::TextUnformatted(Note(w, "ﾀﾞﾌﾞﾙｸﾘｯｸすると、選択している画像が確認できます。"));
            a.upperClicked =
                List(w, "##upper", s.upper, s.upperSelected, 165, &a.upperDoubleClicked);
            a.lowerClicked =
                List(w, "##lower", s.lower, s.lowerSelected, 165, &a.lowerDoubleClicked);
            // Pushes the two buttons to the right edge: they take 184 of the 190, and the rest
            // goes towards the gap between them.
            ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 190);
            a.previewRender = ImGui::Button(Note(w, "ﾚﾝﾀﾞｰ表示"), ImVec2(92, 0));
            ImGui::SameLine();
            a.previewSurface = ImGui::Button(Note(w, "ｻｰﾌｪｲｽ表示"), ImVec2(92, 0));
            // Grouped so that the SameLine after EndGroup puts the thumbnail beside this whole
            // block, not just beside its last button.
            ImGui::BeginGroup();
            ImGui::TextUnformatted(Note(w, "【レイヤー情報】"));
            // Two columns, as the dialog's fields lie: shown and blend, priority and slot,
            // references and position.
            for (int row = 0; row < 3; ++row) {
                // Row 2 reads entries 4 and 5, so info must hold at least six texts.
                ImGui::TextUnformatted(Note(w, s.info[static_cast<size_t>(row * 2)]));
                ImGui::SameLine(120);
                ImGui::TextUnformatted(Note(w, s.info[static_cast<size_t>(row * 2 + 1)]));
            }
            ImGui::Spacing();
            a.refresh = ImGui::Button(Note(w, "更新"), ImVec2(56, 40));
            ImGui::SameLine();
            ImGui::BeginGroup();
            a.taskMode = ImGui::Button(Note(w, "タスク状態を表示"), ImVec2(150, 0));
            a.renderMode = ImGui::Button(Note(w, "レンダー状態を表示"), ImVec2(150, 0));
            ImGui::EndGroup();
            ImGui::SameLine();
            a.close = ImGui::Button(Note(w, "閉じる"), ImVec2(56, 40));
            ImGui::EndGroup();
            ImGui::SameLine();
            // The thumbnail area: white, the picture stretched into its top-left corner.
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            dl->AddRectFilled(p, ImVec2(p.x + kThumbnailW, p.y + kThumbnailH),
                              IM_COL32(255, 255, 255, 255));
            if (void* tex = w.UiPicture(kThumbnailPicture, s.thumbnail);
                tex && s.thumbnailW > 0 && s.thumbnailH > 0)
                dl->AddImage(static_cast<ImTextureID>(tex), p,
                             ImVec2(p.x + static_cast<float>(s.thumbnailW),
                                    p.y + static_cast<float>(s.thumbnailH)));
            // Draw list calls do not move the layout cursor; this reserves the area they painted.
            ImGui::Dummy(ImVec2(kThumbnailW, kThumbnailH));
        }
        // ImGui wants End even when Begin returned false, so it stands outside the if.
        ImGui::End();
        if (!open) a.close = true;
    }
    if (s.previewOpen) {
        // Without a picture size the window falls back to 186 by 95, each dimension on its own.
        const float pw = static_cast<float>(s.preview.width > 0 ? s.preview.width : 186);
        const float ph = static_cast<float>(s.preview.height > 0 ? s.preview.height : 95);
        ImGui::SetNextWindowContentSize(ImVec2(pw, ph));
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(s.x) + 40, static_cast<float>(s.y) + 40),
                                ImGuiCond_Appearing);
        bool open = true;
        // Begin reads the padding, so it is pushed before and popped after End; at zero the
        // picture reaches the window's edges.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        if (ImGui::Begin(Note(w, "サーフェイス"), &open,
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
            if (void* tex = w.UiPicture(kPreviewPicture, s.preview))
                ImGui::Image(static_cast<ImTextureID>(tex), ImVec2(pw, ph));
            else
                ImGui::Dummy(ImVec2(pw, ph));
        }
        ImGui::End();
        ImGui::PopStyleVar();
        if (!open) a.previewClose = true;
    }
    return a;
}

ScriptViewerUiActions DrawScriptViewerUi(PlatformWindow& w, const ScriptViewerUiState& s) {
    ScriptViewerUiActions a;
    if (!s.open) return a;
    Place(s.place, s.x, s.y);
    ImGui::SetNextWindowSize(ImVec2(460, 560), ImGuiCond_Appearing);
    bool open = true;
    if (ImGui::Begin(Note(w, "ｽｸﾘﾌﾟﾄﾋﾞｭｱ"), &open, ImGuiWindowFlags_NoCollapse)) {
        // The file name is passed as an argument, not as the format, so a percent sign in it is
        // shown as it is.
        ImGui::Text("%s %s", Note(w, "ファイル:"), Note(w, s.file));
        ImGui::Text("%s %u    %s %u", Note(w, "行:"), s.line, Note(w, "位置:"), s.position);
        ImGui::Separator();
        if (ImGui::BeginChild("##statements", ImVec2(0, 220), true)) {
            // All statements are submitted, without a clipper, so the current one exists to be
            // scrolled to even when it lies out of view. Clicks on them are ignored.
            for (size_t i = 0; i < s.statements.size(); ++i) {
                const bool cur = static_cast<int32_t>(i) == s.current;
                ImGui::PushID(static_cast<int>(i));
                ImGui::Selectable(Note(w, s.statements[i]), cur);
                // Centres the current statement only in the frame the pane appears; after that the
                // scroll position is the user's.
                if (cur && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY(0.5f);
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
        ImGui::TextUnformatted(Note(w, "実行した命令"));
        if (ImGui::BeginChild("##recent", ImVec2(0, 110), true)) {
            for (const std::string& r : s.recent) ImGui::TextUnformatted(Note(w, r));
            // Repeated every frame, which holds the end of the list in view.
            ImGui::SetScrollHereY(1.0f);
        }
        ImGui::EndChild();
        ImGui::TextUnformatted(Note(w, "変数"));
        if (ImGui::BeginChild("##variables", ImVec2(0, 0), true)) {
            // The clipper takes all rows to be as high as the first, so each variable should stay
            // on one line.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(s.variables.size()));
            while (clipper.Step())
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                    ImGui::TextUnformatted(Note(w, s.variables[static_cast<size_t>(i)]));
        }
        ImGui::EndChild();
    }
    ImGui::End();
    if (!open) a.close = true;
    return a;
}

}  // namespace tessaroy
