// The option dialog's working copy and the rules of its pages.
#include "ui/option_dialog_model.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/sjis.h"

namespace tessaroy {

// Keeps the player's edits in a private copy of the system data until a button decides about them.
// Show fills the copy from the live settings and must run before any editing; setters that take a
// range or an index clamp or ignore what lies outside it. Update writes the copy back and calls
// apply, Cancel just closes, and Defaults refills the copy while the dialog stays open. The
// settings and the speakers list are not copied by the constructor and must outlive the model.
COptionDialogModel::COptionDialogModel(SystemData& settings,
                                       const std::vector<SpeakerEntry>* speakers,
                                       std::function<void()> apply)
    : m_settings(settings), m_speakers(speakers), m_apply(std::move(apply)) {}

void COptionDialogModel::Show(int32_t page) {
    std::memset(m_work.get(), 0, sizeof(SystemData));
    *m_work = m_settings;
    m_closed = false;
    m_updated = false;
    SelectPage(page);
}

void COptionDialogModel::SelectPage(int32_t page) {
    m_page = page >= kFontPage && page <= kSoundPage ? page : kFontPage;
}

// Names are compared as CP932 text, and the first match wins. A name that SetFace had to cut no
// longer equals its list entry, so that entry is not found.
int32_t COptionDialogModel::SelectedFont() const {
    const std::string_view face = FieldText(m_work->fontFace);
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].nameCp932 == face) return static_cast<int32_t>(i);
    return -1;
}

void COptionDialogModel::SelectFont(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_fonts.size())) return;
    SetFace(m_fonts[static_cast<size_t>(index)].nameCp932);
}

void COptionDialogModel::SetFace(std::string_view cp932) {
    (void)CopyField(m_work->fontFace, cp932);  // a longer name is cut, as the field holds it
}

// Counting stops at a gap: with names in slots 0, 1 and 3 the answer is 2.
int32_t COptionDialogModel::SpeakerCount() const {
    int32_t n = 0;
    while (n < kSpeakerCount && m_work->speakerNames[n][0] != 0) ++n;
    return n;
}

void COptionDialogModel::SetSpeakerColour(int32_t index, uint32_t colour) {
    if (index < 0 || index >= SpeakerCount()) return;
    m_work->speakerColours[index] = static_cast<int32_t>(colour & 0xFFFFFF);
}

void COptionDialogModel::SetTextSpeed(int32_t v) {
    m_work->textSpeed = std::clamp(v, 0, 10);
}

void COptionDialogModel::SetAutoSpeedNoVoice(int32_t v) {
    m_work->autoSpeedNoVoice = std::clamp(v, 0, 10);
}

void COptionDialogModel::SetAutoSpeedVoice(int32_t v) {
    m_work->autoSpeedVoice = std::clamp(v, 0, 10);
}

// 0x0080FF is stored as the bytes 255, 128, 0, red first; ReadColour joins them in the same order.
void COptionDialogModel::SetReadColour(uint32_t colour) {
    m_work->readColour[0] = static_cast<uint8_t>(colour & 0xFF);
    m_work->readColour[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    m_work->readColour[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
}

uint32_t COptionDialogModel::ReadColour() const {
    return m_work->readColour[0] | uint32_t{m_work->readColour[1]} << 8 |
           uint32_t{m_work->readColour[2]} << 16;
}

// Null for an unknown channel, which the callers test. The pointer is writable even from a const
// method, because the constness of the unique_ptr does not extend to the data it owns.
int32_t* COptionDialogModel::WindowField(int32_t channel) const {
    switch (channel) {
        case kRed:
            return &m_work->windowRed;
        case kGreen:
            return &m_work->windowGreen;
        case kBlue:
            return &m_work->windowBlue;
        case kAlpha:
            return &m_work->windowAlpha;
        default:
            return nullptr;
    }
}

void COptionDialogModel::SetWindowValue(int32_t channel, int32_t value) {
    if (int32_t* f = WindowField(channel)) *f = std::clamp(value, 0, 255);
}

int32_t COptionDialogModel::WindowValue(int32_t channel) const {
    const int32_t* f = WindowField(channel);
    return f ? *f : 0;
}

// Leading spaces are skipped because from_chars does not do so, and text after the number is
// ignored, so " 12x" sets 12.
std::string COptionDialogModel::TypeWindowValue(int32_t channel, std::string_view text) {
    int64_t v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && *first == ' ') ++first;
    auto [end, ec] = std::from_chars(first, last, v);
    // On overflow from_chars leaves v at 0, so a value just outside the range is put in its place,
    // and the clamp in SetWindowValue then gives 0 or 255.
    if (ec == std::errc::result_out_of_range) v = (first < last && *first == '-') ? -1 : 256;
    if (ec == std::errc() || ec == std::errc::result_out_of_range) {
        (void)end;
        // Clamped as 64 bits before the cast: 4294967301 would otherwise narrow to 5 instead of
        // ending at 255.
        SetWindowValue(channel, static_cast<int32_t>(std::clamp<int64_t>(v, -1, 256)));
    }
    return std::to_string(WindowValue(channel));
}

uint32_t COptionDialogModel::WindowColour() const {
    return static_cast<uint32_t>(m_work->windowRed) |
           static_cast<uint32_t>(m_work->windowGreen) << 8 |
           static_cast<uint32_t>(m_work->windowBlue) << 16;
}

int32_t* COptionDialogModel::MuteField(int32_t group) const {
    switch (group) {
        case kMusic:
            return &m_work->bgmMute;
        case kEffects:
            return &m_work->seMute;
        case kVoice:
            return &m_work->voiceMute;
        default:
            return nullptr;
    }
}

// The group numbers 0 to 2 are also the loop indexes with which the view side reads and writes
// volumes and mutes, so they must stay in step.
int32_t* COptionDialogModel::VolumeField(int32_t group) const {
    switch (group) {
        case kMusic:
            return &m_work->bgmVolume;
        case kEffects:
            return &m_work->seVolume;
        case kVoice:
            return &m_work->voiceVolume;
        default:
            return nullptr;
    }
}

void COptionDialogModel::SetVolume(int32_t group, int32_t step) {
    if (int32_t* f = VolumeField(group)) *f = std::clamp(step, 0, 100);
}

int32_t COptionDialogModel::Volume(int32_t group) const {
    const int32_t* f = VolumeField(group);
    return f ? *f : 0;
}

// Switching a group on never sets all-mute, even when it is the third; switching one off clears
// it, since not everything is muted any longer.
void COptionDialogModel::SetMute(int32_t group, bool on) {
    int32_t* f = MuteField(group);
    if (!f) return;
    *f = on ? 1 : 0;
    if (!on) m_work->allMute = 0;
}

bool COptionDialogModel::Mute(int32_t group) const {
    const int32_t* f = MuteField(group);
    return f && *f != 0;
}

// Switching off unmutes all three groups; mutes set one by one before are not brought back.
void COptionDialogModel::SetAllMute(bool on) {
    m_work->allMute = on ? 1 : 0;
    m_work->bgmMute = m_work->seMute = m_work->voiceMute = on ? 1 : 0;
}

void COptionDialogModel::Update() {
    m_settings = *m_work;
    m_closed = true;
    m_updated = true;
    // Called last, so that apply finds the new values already in the settings.
    if (m_apply) m_apply();
}

void COptionDialogModel::Cancel() {
    m_closed = true;
}

// Only the working copy is reset, so a Cancel afterwards still leaves the live settings untouched.
void COptionDialogModel::Defaults() {
    SetSystemDefaults(*m_work, 1, m_speakers);
}

}  // namespace tessaroy
