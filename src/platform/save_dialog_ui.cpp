// The save/load dialog drawn with Dear ImGui: a list with a check box per row painted in the
// row's colour, the thumbnail, the comment box, the sort and action buttons and a colour
// chooser.
#include "platform/save_dialog_ui.h"

#include <imgui.h>

namespace tessaroy {

namespace {

// Draws the save/load dialog for one frame from a state it takes as const and returns what the
// player did. Selection, check marks and sort order do not change here: the caller applies the
// returned actions and passes the new state in the next frame. The one thing written directly is
// the comment text, edited through the buffer pointer in the state. Buttons and keyboard shortcuts
// set the same action flags under the same permissions, so the caller need not tell them apart.
// Packed colours have red in the low byte.
ImU32 Colour(uint32_t c) {
    return IM_COL32(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
}

// The tooltip is asked for after EndDisabled yet still refers to this button, so a greyed button
// can explain itself.
bool Button(const std::string& label, bool enabled, const std::string& tip) {
    if (!enabled) ImGui::BeginDisabled();
    bool pressed = ImGui::Button(label.c_str());
    if (!enabled) ImGui::EndDisabled();
    if (!tip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tip.c_str());
    return pressed && enabled;
}

void Thumbnail(const uint8_t* pixels) {
    constexpr int kW = 128, kH = 96;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The white ground is what remains when there is no thumbnail.
    list->AddRectFilled(origin, ImVec2(origin.x + kW, origin.y + kH), IM_COL32(255, 255, 255, 255));
    if (pixels) {
        for (int y = 0; y < kH; ++y) {
            // The rows are stored bottom-up, so screen row 0 reads stored row 95. A row is 128 * 3
            // = 384 bytes with no padding.
            const uint8_t* row = pixels + static_cast<size_t>(kH - 1 - y) * kW * 3;
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = row + x * 3;
                list->AddRectFilled(ImVec2(origin.x + x, origin.y + y),
                                    ImVec2(origin.x + x + 1, origin.y + y + 1),
                                    IM_COL32(p[2], p[1], p[0], 255));
            }
        }
    }
    // Takes up the space even without a picture, so the controls below do not shift.
    ImGui::Dummy(ImVec2(kW, kH));
}

}  // namespace

SaveDialogUiActions DrawSaveDialogUi(const SaveDialogUiState& s) {
    SaveDialogUiActions a;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(740, 500), ImGuiCond_Always);
    bool open = true;
    if (!ImGui::Begin(s.title.c_str(), &open,
                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::End();
        // An early return must still pass on the close box, which means going back.
        a.back = !open;
        return a;
    }
    if (!open) a.back = true;

    // Left: the list.
    ImGui::BeginChild("##list", ImVec2(560, 400), false);
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
    if (ImGui::BeginTable("##slots", 4, flags, ImVec2(0, 0))) {
        // Keeps the heading row in view while the slots scroll.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 24);
        ImGui::TableSetupColumn(s.columns[0].c_str(), ImGuiTableColumnFlags_WidthFixed, 50);
        ImGui::TableSetupColumn(s.columns[1].c_str(), ImGuiTableColumnFlags_WidthFixed, 150);
        ImGui::TableSetupColumn(s.columns[2].c_str(), ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableHeadersRow();
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const SaveDialogUiRow& r = s.rows[i];
            // The widgets in each row share their names, so the row number keeps their IDs apart.
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, Colour(r.colour));
            // Inverts the row's colour for its text. The mask clears the top byte that the
            // complement sets: 0x0000FF becomes 0xFFFF00.
            ImGui::PushStyleColor(ImGuiCol_Text, Colour(~r.colour & 0xFFFFFF));
            ImGui::TableSetColumnIndex(0);
            // ImGui needs a variable to write to and the state is const. The copy is dropped after
            // the row, so the mark stays changed only if the caller takes up checkedRow and
            // checkedTo.
            bool checked = r.checked;
            if (ImGui::Checkbox("##imp", &checked)) {
                a.checkedRow = static_cast<int32_t>(i);
                a.checkedTo = checked;
            }
            ImGui::TableSetColumnIndex(1);
            // The selectable covers the whole row, so a click on the date or name selects too.
            // AllowItemOverlap lets the check box underneath still receive its own clicks.
            if (ImGui::Selectable(
                    r.number.c_str(), r.selected,
                    ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap)) {
                a.clickedRow = static_cast<int32_t>(i);
                a.toggleSelection = io.KeyCtrl;
            }
            ImGui::TableSetColumnIndex(2);
            ImGui::TextUnformatted(r.date.c_str());
            ImGui::TableSetColumnIndex(3);
            ImGui::TextUnformatted(r.name.c_str());
            ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::EndChild();
    ImGui::SameLine();

    // Right: thumbnail, comment, buttons.
    ImGui::BeginGroup();
    Thumbnail(s.thumbnail);
    if (!s.canEditComment) ImGui::BeginDisabled();
    // ImGui edits the caller's buffer in place, within commentSize bytes. The flag tells the
    // caller that the text changed this frame.
    if (s.comment &&
        ImGui::InputTextMultiline("##comment", s.comment, s.commentSize, ImVec2(150, 80)))
        a.commentEdited = true;
    if (!s.canEditComment) ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", s.tips[10].c_str());
    if (Button(s.buttons[5], s.canSetComment, s.tips[5])) a.setComment = true;
    for (int k = 0; k < 4; ++k) {
        // Held in a local so that the push and the pop of the style colour always match.
        const bool current = s.sortKind == k;
        if (current)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (Button(s.buttons[6 + k], true, s.tips[6 + k])) a.sortKind = k;
        if (current) ImGui::PopStyleColor();
        // Puts the four sort buttons in two rows: 0 with 1, and 2 with 3.
        if (k % 2 == 0) ImGui::SameLine();
    }
    // Opened and begun at the same ID level, which ImGui needs to match the two by name.
    if (Button(s.buttons[3], s.canColour, s.tips[3])) ImGui::OpenPopup("##colour");
    if (ImGui::BeginPopup("##colour")) {
        static float rgb[3];
        // Takes over the starting colour only as the popup appears, so later frames keep the
        // player's edits in the static array.
        if (ImGui::IsWindowAppearing()) {
            rgb[0] = (s.colour & 0xFF) / 255.0f;
            rgb[1] = ((s.colour >> 8) & 0xFF) / 255.0f;
            rgb[2] = ((s.colour >> 16) & 0xFF) / 255.0f;
        }
        ImGui::ColorPicker3("##picker", rgb);
        if (ImGui::Button("OK")) {
            auto c = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f) & 0xFF; };
            // The result is optional, so choosing black, value 0, differs from choosing nothing.
            // Each channel is rounded to the nearest of 256 steps.
            a.colourChosen = c(rgb[0]) | c(rgb[1]) << 8 | c(rgb[2]) << 16;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    if (Button(s.buttons[2], s.canDelete, s.tips[2])) a.remove = true;
    ImGui::EndGroup();

    // Bottom: the action buttons.
    if (Button(s.buttons[0], s.canAct, s.tips[0])) a.act = true;
    // Loading has no way to act and stay open, so this button exists in save mode alone.
    if (s.saveMode) {
        ImGui::SameLine();
        if (Button(s.buttons[1], s.canAct, s.tips[1])) a.apply = true;
    }
    ImGui::SameLine();
    if (Button(s.buttons[4], true, s.tips[4])) a.back = true;
    // While the comment box takes text, Enter, Delete and Escape belong to the editing and must
    // not save, delete or leave.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
        !ImGui::GetIO().WantTextInput) {
        // Enter stands for apply in save mode, which keeps the dialog open, and for the main
        // action when loading. It obeys canAct like the buttons.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) && s.canAct) {
            if (s.saveMode)
                a.apply = true;
            else
                a.act = true;
        }
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete)) && s.canDelete)
            a.remove = true;
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) a.back = true;
    }
    ImGui::End();
    return a;
}

}  // namespace tessaroy
