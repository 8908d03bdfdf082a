// The option dialog and the version box drawn with Dear ImGui.
#include "platform/option_dialog_ui.h"

#include <imgui.h>

#include <cstdio>

namespace tessaroy {

namespace {

// Draws the two windows afresh each frame and keeps no model of its own. DrawOptionDialogUi
// centres its window, picks the tab and hands over to one page function, which edits plain values
// in the state in place and records in the actions what the caller must react to. An action left
// at -1 or false means nothing happened this frame. Both entry points must run between ImGui's
// NewFrame and Render. Colours are packed with red in the low byte, except in DrawUiPicture, whose
// pixels carry red in bits 16 to 23.
ImU32 Colour(uint32_t c) {
    return IM_COL32(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
}

// Tests the item submitted last, so it must directly follow the widget it explains. Disabled
// widgets still show their tip, and the "%s" keeps a percent sign in the text from being read as a
// format.
void Tip(const std::string& tip) {
    if (!tip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tip.c_str());
}

// The value is already flipped when this returns true, which happens only in the frame of the
// click.
bool Check(const std::string& label, bool* value, const std::string& tip) {
    bool changed = ImGui::Checkbox(label.c_str(), value);
    Tip(tip);
    return changed;
}

void Slider(const std::string& label, int32_t* value, int32_t lo, int32_t hi,
            const std::string& tip) {
    // The width holds for the next item alone. At 260 it leaves room for the number box or mute
    // box that some pages put on the same line.
    ImGui::SetNextItemWidth(260);
    ImGui::SliderInt(label.c_str(), value, lo, hi);
    Tip(tip);
}

// Draw list calls do not move the layout cursor. The invisible button claims the space and gives a
// following Tip an item to test.
void Swatch(const char* id, uint32_t colour, float w, float h) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + w, p.y + h), Colour(colour));
    ImGui::GetWindowDrawList()->AddRect(p, ImVec2(p.x + w, p.y + h), IM_COL32(0, 0, 0, 255));
    ImGui::InvisibleButton(id, ImVec2(w, h));
}

// A colour chooser in a popup; the colour when the player pressed OK.
bool ColourPopup(const char* id, uint32_t initial, uint32_t* chosen) {
    bool picked = false;
    if (ImGui::BeginPopup(id)) {
        // Kept between frames because the popup is drawn anew each time while the player edits.
        // The callers share it, which works because it is filled again whenever a popup appears.
        static float rgb[3];
        // Seeds the picker in the first frame only; doing it every frame would undo the player's
        // edits. For 0x0080FF this gives red 1.0, green 128 / 255 = 0.502 and blue 0.
        if (ImGui::IsWindowAppearing()) {
            rgb[0] = (initial & 0xFF) / 255.0f;
            rgb[1] = ((initial >> 8) & 0xFF) / 255.0f;
            rgb[2] = ((initial >> 16) & 0xFF) / 255.0f;
        }
        ImGui::ColorPicker3("##picker", rgb);
        if (ImGui::Button("OK")) {
            // Adding 0.5 rounds to the nearest step, so a channel that went in as 128 comes back
            // as 128 even when the float product falls slightly short.
            auto c = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f) & 0xFF; };
            *chosen = c(rgb[0]) | c(rgb[1]) << 8 | c(rgb[2]) << 16;
            picked = true;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        // Cancel leaves the output untouched and the result false, just as when the popup is
        // dismissed by a click outside.
        if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    return picked;
}

// The check boxes write straight into the state, but a click in the list is only reported. The
// highlight moves once the caller changes selectedFont.
void FontPage(const OptionDialogUiTexts& t, OptionDialogUiState& s, OptionDialogUiActions& a) {
    ImGui::TextUnformatted(t.fontLabels[0].c_str());
    ImGui::BeginChild("##fonts", ImVec2(300, 260), true);
    for (size_t i = 0; i < s.fonts.size(); ++i) {
        // The row number goes into the ID, so two fonts of the same name remain separate items.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(s.fonts[i].c_str(), static_cast<int32_t>(i) == s.selectedFont))
            a.fontClicked = static_cast<int32_t>(i);
        ImGui::PopID();
    }
    ImGui::EndChild();
    // After EndChild the whole list counts as the last item, so this one tip covers every row.
    Tip(t.fontTips[0]);
    ImGui::SameLine();
    ImGui::BeginGroup();
    Check(t.fontLabels[1], &s.antiAlias, t.fontTips[1]);
    Check(t.fontLabels[2], &s.shadow, t.fontTips[2]);
    Check(t.fontLabels[3], &s.bold, t.fontTips[3]);
    Check(t.fontLabels[4], &s.outline, t.fontTips[4]);
    ImGui::Spacing();
    ImGui::TextUnformatted(t.fontLabels[5].c_str());
    // Without a sample nothing is drawn, and the tip below then belongs to the heading above.
    if (s.sample) DrawUiPicture(s.sample, s.sampleWidth, s.sampleHeight);
    Tip(t.fontTips[5]);
    ImGui::EndGroup();
}

void MessagePage(const OptionDialogUiTexts& t, OptionDialogUiState& s, OptionDialogUiActions& a) {
    ImGui::BeginGroup();
    ImGui::TextUnformatted(t.messageLabels[0].c_str());
    ImGui::BeginChild("##speakers", ImVec2(270, 300), true);
    for (size_t i = 0; i < s.speakers.size(); ++i) {
        // A speaker without an entry in the colour list is shown in white.
        const uint32_t c = i < s.speakerColours.size() ? s.speakerColours[i] : 0xFFFFFF;
        ImVec2 p = ImGui::GetCursorScreenPos();
        const float h = ImGui::GetTextLineHeightWithSpacing();
        // Painted before the row's Selectable, so the name and the hover highlight come out on top
        // of the colour.
        ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 250, p.y + h), Colour(c));
        // The inverted colour sets the name off from its background: a red row, 0x0000FF, gets
        // 0xFFFF00, which is cyan with red in the low byte.
        ImGui::PushStyleColor(ImGuiCol_Text, Colour(c ^ 0xFFFFFF));
        ImGui::PushID(static_cast<int>(i));
        // With AllowDoubleClick the Selectable also reports the second press of a double click.
        // The extra test drops single clicks, so only a double click opens the chooser.
        if (ImGui::Selectable(s.speakers[i].c_str(), false,
                              ImGuiSelectableFlags_AllowDoubleClick) &&
            ImGui::IsMouseDoubleClicked(0)) {
            a.speakerColourIndex = static_cast<int32_t>(i);
            ImGui::OpenPopup("##speakercolour");
        }
        uint32_t chosen = 0;
        // Called under the same pushed row ID as OpenPopup. ImGui hashes the popup name with that
        // ID, so each row has its own chooser, and moving this call outside would never find the
        // open one.
        if (ColourPopup("##speakercolour", c, &chosen)) {
            a.speakerColourIndex = static_cast<int32_t>(i);
            a.speakerColour = chosen;
        }
        ImGui::PopID();
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();
    Tip(t.messageTips[1]);
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    // Labels and tips are numbered differently on this page: label 1 goes with tip 0, label 2 with
    // tip 5 and label 3 with tip 6. Keep the pairs together when adding an entry.
    Check(t.messageLabels[1], &s.speakerColoursOn, t.messageTips[0]);
    Check(t.messageLabels[2], &s.autoAdvance, t.messageTips[5]);
    Check(t.messageLabels[3], &s.readColourOn, t.messageTips[6]);
    ImGui::Text("%s  %s ... %s", t.messageLabels[4].c_str(), t.messageLabels[8].c_str(),
                t.messageLabels[9].c_str());
    Slider("##speed", &s.textSpeed, 0, 10, t.messageTips[2]);
    ImGui::TextUnformatted(t.messageLabels[5].c_str());
    Slider("##autonovoice", &s.autoSpeedNoVoice, 0, 10, t.messageTips[4]);
    ImGui::TextUnformatted(t.messageLabels[6].c_str());
    Slider("##autovoice", &s.autoSpeedVoice, 0, 10, t.messageTips[3]);
    // The check box above may have flipped the flag in this very frame. Both the begin and the end
    // test come after it, so they agree and the disabled blocks stay balanced.
    if (!s.readColourOn) ImGui::BeginDisabled();
    if (ImGui::Button(t.messageLabels[7].c_str())) ImGui::OpenPopup("##readcolour");
    Tip(t.messageTips[7]);
    ImGui::SameLine();
    Swatch("##readswatch", s.readColour, 40, 20);
    if (!s.readColourOn) ImGui::EndDisabled();
    uint32_t chosen = 0;
    if (ColourPopup("##readcolour", s.readColour, &chosen)) {
        // A separate flag is needed because 0 is a valid colour, black.
        a.readColourChosen = true;
        a.readColour = chosen;
    }
    ImGui::EndGroup();
}

// Each channel has a slider and a number box. The slider updates the box's text here, while typed
// text is only reported through typedBox and left for the caller to parse.
void WindowPage(const OptionDialogUiTexts& t, OptionDialogUiState& s, OptionDialogUiActions& a) {
    Check(t.windowLabels[0], &s.windowShown, t.windowTips[0]);
    for (int k = 0; k < 4; ++k) {
        // Makes the repeated "##value" and "##box" names distinct for the four rows.
        ImGui::PushID(k);
        ImGui::TextUnformatted(t.windowLabels[1 + k].c_str());
        // The text is rewritten only when the slider moved. Formatting it every frame would wipe
        // out what the player is typing. The 8 bytes hold the slider's largest value, "255", with
        // room to spare.
        const int32_t before = s.window[k];
        Slider("##value", &s.window[k], 0, 255, t.windowTips[1 + k]);
        if (s.window[k] != before)
            std::snprintf(s.windowBoxes[k].data(), s.windowBoxes[k].size(), "%d", s.window[k]);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(60);
        // An entry counts on Enter or when the box loses focus after an edit, so half-typed digits
        // are not reported and leaving with Tab is not lost.
        if (ImGui::InputText(
                "##box", s.windowBoxes[k].data(), s.windowBoxes[k].size(),
                ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_EnterReturnsTrue) ||
            ImGui::IsItemDeactivatedAfterEdit())
            a.typedBox = k;
        Tip(t.windowTips[5 + k]);
        ImGui::PopID();
    }
    ImGui::TextUnformatted(t.windowLabels[5].c_str());
    // Shows the caller's colour; moving the sliders does not change it here.
    Swatch("##windowswatch", s.windowColour, 120, 40);
    Tip(t.windowTips[9]);
}

// The mutes are edited in place, so the changed flags are what tells the caller which one was
// toggled this frame. The volumes carry no such flag.
void SoundPage(const OptionDialogUiTexts& t, OptionDialogUiState& s, OptionDialogUiActions& a) {
    for (int k = 0; k < 3; ++k) {
        ImGui::PushID(k);
        ImGui::TextUnformatted(t.soundLabels[k].c_str());
        Slider("##volume", &s.volume[k], 0, 100, t.soundTips[k]);
        ImGui::SameLine();
        if (Check(t.soundLabels[3 + k], &s.mute[k], t.soundTips[3 + k])) a.muteChanged[k] = true;
        ImGui::PopID();
    }
    // Leaves the three single mutes as they are; any coupling between them is up to the caller.
    if (Check(t.soundLabels[6], &s.allMute, t.soundTips[6])) a.allMuteChanged = true;
    Check(t.soundLabels[7], &s.lowerMusic, t.soundTips[7]);
}

}  // namespace

void DrawUiPicture(const uint32_t* pixels, int32_t width, int32_t height) {
    ImVec2 o = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int32_t y = 0; y < height; ++y) {
        // Rows lie back to back with no padding. The widening to size_t keeps the offset of a
        // large picture from overflowing 32 bits.
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width;) {
            // A run holds at least one pixel, so the loop always advances. A row of three red
            // pixels and one blue gives the runs 0 to 3 and 3 to 4: two rectangles instead of
            // four.
            int32_t end = x + 1;
            while (end < width && row[end] == row[x]) ++end;
            const uint32_t p = row[x];
            list->AddRectFilled(ImVec2(o.x + x, o.y + y), ImVec2(o.x + end, o.y + y + 1),
                                IM_COL32((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255));
            x = end;
        }
    }
    // Reserves the picture's area in the layout, since the rectangles above do not move the
    // cursor.
    ImGui::Dummy(ImVec2(static_cast<float>(width), static_cast<float>(height)));
}

OptionDialogUiActions DrawOptionDialogUi(const OptionDialogUiTexts& t, OptionDialogUiState& s) {
    OptionDialogUiActions a;
    ImGuiIO& io = ImGui::GetIO();
    // The pivot of 0.5 places the window's middle on the middle of the display. It is applied each
    // frame, so the dialog follows a change of display size.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(640, 470), ImGuiCond_Always);
    bool open = true;
    if (!ImGui::Begin(t.title.c_str(), &open,
                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
        // ImGui requires End even when Begin returns false. The close box still counts as cancel
        // on this path.
        ImGui::End();
        a.cancel = !open;
        return a;
    }
    if (!open) a.cancel = true;
    // The page the dialog asks for is selected programmatically; ImGui takes a frame to
    // switch, and meanwhile the old tab's answers are not the player's choice.
    static int32_t requested = 0;
    // Frames left in which the requested tab is forced and tab reports are ignored.
    static int32_t settle = 0;
    // No page has the number 0, so reopening the dialog always forces the page asked for, even the
    // one last shown.
    if (ImGui::IsWindowAppearing()) requested = 0;
    if (requested != s.page) {
        requested = s.page;
        // For a request of page 3, the third tab is forced in this frame and the next while the
        // count goes from 2 to 1 to 0. From the third frame on the player's own tab clicks are
        // reported.
        settle = 2;
    }
    if (ImGui::BeginTabBar("##tabs")) {
        for (int k = 0; k < 4; ++k) {
            // The flag must go once the tab has settled; otherwise it would pin the page and the
            // player could not switch.
            const ImGuiTabItemFlags flags =
                settle > 0 && s.page == k + 1 ? ImGuiTabItemFlags_SetSelected : 0;
            if (ImGui::BeginTabItem(t.tabs[static_cast<size_t>(k)].c_str(), nullptr, flags)) {
                // Tabs count from 0 and pages from 1. The page is only reported, so the caller has
                // to store it in the state for the switch to be followed.
                if (settle == 0 && s.page != k + 1) a.page = k + 1;
                // The fixed height keeps the three buttons below in one place whichever page is
                // shown.
                ImGui::BeginChild("##page", ImVec2(0, 380), false);
                if (k == 0) FontPage(t, s, a);
                if (k == 1) MessagePage(t, s, a);
                if (k == 2) WindowPage(t, s, a);
                if (k == 3) SoundPage(t, s, a);
                ImGui::EndChild();
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
    }
    if (settle > 0) --settle;
    if (ImGui::Button(t.buttons[0].c_str())) a.update = true;
    ImGui::SameLine();
    if (ImGui::Button(t.buttons[1].c_str())) a.cancel = true;
    ImGui::SameLine();
    if (ImGui::Button(t.buttons[2].c_str())) a.defaults = true;
    ImGui::End();
    return a;
}

bool DrawVersionBoxUi(const std::string& title, const std::string& text) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(360, 130), ImGuiCond_Always);
    bool open = true;
    bool closed = false;
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::Spacing();
        ImGui::TextUnformatted(title.c_str());
        ImGui::TextUnformatted(text.c_str());
        ImGui::Spacing();
        // The button, Enter and Escape all close the box. They are looked at only when Begin
        // reports the window as visible, while the close box is read in the return below.
        if (ImGui::Button("OK", ImVec2(80, 0)) ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
            closed = true;
    }
    ImGui::End();
    return closed || !open;
}

}  // namespace tessaroy
