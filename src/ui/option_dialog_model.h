// The option dialog without its window: a working copy of the system data that the four pages
// (font, message, window, sound) edit, with the rules between their controls (number boxes
// clamped, the all-mute box and the three mutes), the font list, and the three buttons: update
// (the copy becomes the settings and is applied), cancel and defaults. The view draws this
// model and feeds the player's actions to it; tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/system_data.h"

namespace tessaroy {

// A family the font page offers (names as the engine stores them and as they are shown).
struct OptionFont {
    std::string nameCp932;
    std::string nameUtf8;
};

class COptionDialogModel {
public:
    enum Page : int32_t { kFontPage = 1, kMessagePage = 2, kWindowPage = 3, kSoundPage = 4 };
    enum Channel : int32_t { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3 };
    enum Group : int32_t { kMusic = 0, kEffects = 1, kVoice = 2 };

    // settings: the live system data; speakers: "name.csv" for the defaults button; apply:
    // what "更新" does after copying (menus, sound, windows, and keeping the file).
    COptionDialogModel(SystemData& settings, const std::vector<SpeakerEntry>* speakers,
                       std::function<void()> apply);

    // Copies the settings and shows a page (1..4; others show the font page).
    void Show(int32_t page);
    void SelectPage(int32_t page);
    int32_t CurrentPage() const { return m_page; }
    const SystemData& Work() const { return *m_work; }
    bool Closed() const { return m_closed; }
    bool Updated() const { return m_updated; }

    // Font page. The list holds what the font service offers; the entry equal to the face is
    // the selected one (-1 when the face is not in the list).
    void SetFonts(std::vector<OptionFont> fonts) { m_fonts = std::move(fonts); }
    const std::vector<OptionFont>& Fonts() const { return m_fonts; }
    int32_t SelectedFont() const;
    void SelectFont(int32_t index);
    // A face by name (CP932, cut at 34 bytes without splitting a character).
    void SetFace(std::string_view cp932);
    void SetAntiAlias(bool on) { m_work->antiAlias = on; }
    void SetBold(bool on) { m_work->bold = on; }
    void SetShadow(bool on) { m_work->shadow = on; }
    void SetOutline(bool on) { m_work->outline = on; }

    // Message page.
    void SetSpeakerColoursOn(bool on) { m_work->speakerColoursOn = on ? 1 : 0; }
    // The speakers listed: the names up to the first empty one (at most 40).
    int32_t SpeakerCount() const;
    void SetSpeakerColour(int32_t index, uint32_t colour);
    void SetTextSpeed(int32_t v);
    void SetAutoAdvance(bool on) { m_work->autoAdvance = on; }
    void SetAutoSpeedNoVoice(int32_t v);
    void SetAutoSpeedVoice(int32_t v);
    void SetReadColourOn(bool on) { m_work->readColourOn = on; }
    void SetReadColour(uint32_t colour);  // red in the low byte
    uint32_t ReadColour() const;
    // The read-colour button and swatch follow the read-colour box.
    bool CanChooseReadColour() const { return m_work->readColourOn != 0; }

    // Window page: the trackbars and their number boxes.
    void SetWindowShown(bool on) { m_work->windowShown = on; }
    void SetWindowValue(int32_t channel, int32_t value);
    int32_t WindowValue(int32_t channel) const;
    // Typed into a number box: clamped to 0..255 (the box then shows the clamped number); text
    // that is no number leaves the value alone. Answers what the box shows.
    std::string TypeWindowValue(int32_t channel, std::string_view text);
    uint32_t WindowColour() const;

    // Sound page.
    void SetVolume(int32_t group, int32_t step);
    int32_t Volume(int32_t group) const;
    void SetMute(int32_t group, bool on);
    bool Mute(int32_t group) const;
    void SetAllMute(bool on);
    void SetLowerMusic(bool on) { m_work->lowerMusic = on; }

    // The buttons.
    void Update();
    void Cancel();
    void Defaults();

private:
    int32_t* MuteField(int32_t group) const;
    int32_t* VolumeField(int32_t group) const;
    int32_t* WindowField(int32_t channel) const;

    SystemData& m_settings;
    const std::vector<SpeakerEntry>* m_speakers;
    std::function<void()> m_apply;
    std::unique_ptr<SystemData> m_work = std::make_unique<SystemData>();
    std::vector<OptionFont> m_fonts;
    int32_t m_page = kFontPage;
    bool m_closed = false;
    bool m_updated = false;
};

// The sample text of the font page.
inline constexpr const char* kFontSampleUtf8 = "文字のサンプル";

}  // namespace tessaroy
