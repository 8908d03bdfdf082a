// Defaults, validation and decoding of the system data, and its seen flags.
#include "script/system_data.h"

#include <algorithm>
#include <cstring>

#include "core/csv.h"
#include "core/diagnostics.h"
#include "core/sjis.h"

namespace tessaroy {

namespace {

// Brings a SystemData block into a usable state, either from defaults alone or from stored bytes.
// DecodeSystemData lays down the defaults, copies the file over them and clamps the result, in
// that order, so a short or damaged file still yields values in range. The speakers read by
// ParseSpeakerTable enter with the defaults and once more at the end if the stored table turns out
// empty. Nothing is kept here between calls; all state lives in the caller's block.
constexpr const char* kFileName = "system.dat";

int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) {
    return std::clamp(v, lo, hi);
}
int32_t Switch(int32_t v) {
    return v != 0 ? 1 : 0;
}

}  // namespace

// Each line holds red, green, blue and name, and its position in the result is the speaker's index
// in the block. The first line counts as a speaker too. Colours are clamped before packing so that
// no channel spills into its neighbour: 255, 128, 0 gives 255 + 128 * 256 = 33023.
std::vector<SpeakerEntry> ParseSpeakerTable(std::span<const uint8_t> csv,
                                            std::string_view fileName) {
    std::vector<SpeakerEntry> speakers;
    for (const CsvLine& line : SplitCsv(csv)) {
        if (speakers.size() >= static_cast<size_t>(kSpeakerCount)) {
            ReportDataError(fileName, line.number, "more than 40 speakers; the rest are ignored");
            break;
        }
        // A line with too few fields reads as empty text there instead of indexing past the end.
        auto field = [&](size_t k) {
            return k < line.fields.size() ? line.fields[k] : std::string_view();
        };
        int32_t r = ClampTo(ReadDecimal(field(0)), 0, 255);
        int32_t g = ClampTo(ReadDecimal(field(1)), 0, 255);
        int32_t b = ClampTo(ReadDecimal(field(2)), 0, 255);
        std::string_view name = field(3);
        // 259 bytes plus the NUL fill the 260-byte speakerNames field.
        if (name.size() > 259) {
            ReportDataError(fileName, line.number, "speaker name cut to 259 bytes");
            name = SjisPrefix(name, 259);
        }
        speakers.push_back({r | g << 8 | b << 16, std::string(name)});
    }
    return speakers;
}

void SetSystemDefaults(SystemData& d, int keepData, const std::vector<SpeakerEntry>* speakers) {
    // The sort fields, lastSlot's neighbour storyEnd, the variables and the seen flags get no
    // assignment further down, so this zeroing is their only start value.
    if (keepData == 0) std::memset(&d, 0, sizeof d);
    // Resetting the options of a running game leaves the screen as it is, so its switch keeps
    // describing it.
    if (keepData == 0) d.fullScreen = 0;
    const int32_t reserved[8] = {446, 324, 24, 18, 50, 300, 600, 200};
    std::memcpy(d.reserved, reserved, sizeof reserved);
    d.speakerColoursOn = 0;
    CopyField(d.fontFace, Cp932("ＭＳ ゴシック"));
    d.antiAlias = 1;
    d.bold = d.shadow = d.outline = 0;
    d.colour[0] = d.colour[1] = d.colour[2] = 255;
    d.pad0 = 0;
    d.textSpeed = 3;
    d.autoAdvance = 0;
    d.autoSpeedNoVoice = 7;
    d.autoSpeedVoice = 7;
    d.readColourOn = 1;
    d.readColour[0] = 0;
    d.readColour[1] = 255;
    d.readColour[2] = 255;
    d.pad1 = 0;
    d.windowShown = 1;
    d.windowRed = 0;
    d.windowGreen = 0;
    d.windowBlue = 140;
    d.windowAlpha = 110;
    d.seVolume = d.bgmVolume = d.voiceVolume = 0;
    d.reserved2 = 0;
    d.seMute = d.bgmMute = d.voiceMute = 0;
    d.reserved3 = 0;
    d.allMute = 0;
    d.lowerMusic = 1;
    d.mouseFollow = 1;
    d.effectSkip = 0;
    d.unreadSkip = 0;
    d.lastSlot = 0;
    // Cleared before filling, so a shorter list leaves no old speakers behind it. A reset without
    // speakers therefore empties the table.
    std::memset(d.speakerColours, 0, sizeof d.speakerColours);
    std::memset(d.speakerNames, 0, sizeof d.speakerNames);
    if (speakers) {
        for (size_t i = 0; i < speakers->size() && i < static_cast<size_t>(kSpeakerCount); ++i) {
            d.speakerColours[i] = (*speakers)[i].colour & 0xFFFFFF;
            CopyField(d.speakerNames[i], (*speakers)[i].name);
        }
    }
}

void ClampSystemData(SystemData& d) {
    // Only exactly 1 means full screen, whereas the other switches take any non-zero value as on:
    // a stored 2 gives 0 here but 1 for bold.
    d.fullScreen = d.fullScreen == 1 ? 1 : 0;
    d.speakerColoursOn = d.speakerColoursOn != 0 ? 1 : 0;
    // Forcing the last byte to NUL bounds an unterminated string and leaves shorter text as it
    // was.
    d.fontFace[sizeof d.fontFace - 1] = 0;
    d.antiAlias = Switch(d.antiAlias);
    d.bold = Switch(d.bold);
    d.shadow = Switch(d.shadow);
    d.outline = Switch(d.outline);
    d.textSpeed = ClampTo(d.textSpeed, 0, 10);
    d.autoAdvance = Switch(d.autoAdvance);
    d.autoSpeedNoVoice = ClampTo(d.autoSpeedNoVoice, 0, 10);
    d.autoSpeedVoice = ClampTo(d.autoSpeedVoice, 0, 10);
    d.readColourOn = Switch(d.readColourOn);
    for (auto& c : d.speakerColours) c &= 0xFFFFFF;
    for (auto& n : d.speakerNames) n[sizeof n - 1] = 0;
    d.windowShown = Switch(d.windowShown);
    d.windowRed = ClampTo(d.windowRed, 0, 255);
    d.windowGreen = ClampTo(d.windowGreen, 0, 255);
    d.windowBlue = ClampTo(d.windowBlue, 0, 255);
    d.windowAlpha = ClampTo(d.windowAlpha, 0, 255);
    d.seVolume = ClampTo(d.seVolume, 0, 100);
    d.bgmVolume = ClampTo(d.bgmVolume, 0, 100);
    d.voiceVolume = ClampTo(d.voiceVolume, 0, 100);
    d.seMute = Switch(d.seMute);
    d.bgmMute = Switch(d.bgmMute);
    d.voiceMute = Switch(d.voiceMute);
    d.allMute = Switch(d.allMute);
    d.lowerMusic = Switch(d.lowerMusic);
    d.mouseFollow = Switch(d.mouseFollow);
    d.effectSkip = Switch(d.effectSkip);
    d.unreadSkip = Switch(d.unreadSkip);
    d.sortKind = ClampTo(d.sortKind, 0, 3);
    d.sortDirection = ClampTo(d.sortDirection, 0, 1);
    // Out of range falls back to slot 0, not to the nearest bound: 150 becomes 0, while a
    // textSpeed of 15 becomes 10.
    if (d.lastSlot < 0 || d.lastSlot > 100) d.lastSlot = 0;
    d.storyEnd = Switch(d.storyEnd);
    for (auto& f : d.seenFlags) f = Switch(f);
}

void DecodeSystemData(std::span<const uint8_t> bytes, SystemData& d,
                      const std::vector<SpeakerEntry>* speakers) {
    SetSystemDefaults(d, 0, speakers);
    if (bytes.size() != sizeof(SystemData))
        ReportDataError(kFileName, 0,
                        "has " + std::to_string(bytes.size()) + " bytes instead of " +
                            std::to_string(sizeof(SystemData)) + "; the rest keeps its defaults");
    // The smaller size is copied, so bytes beyond the block are ignored and a short file leaves
    // the defaults behind its end. The empty case is skipped because an empty span may hold a null
    // pointer, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(&d, bytes.data(), std::min(bytes.size(), sizeof(SystemData)));
    // Must run before the emptiness test, which relies on terminated names and on colours masked
    // to 24 bits.
    ClampSystemData(d);
    // A file written while the speaker table was never read holds an empty one: it is filled
    // again from the table, so such an installation mends itself.
    bool empty = true;
    // One entry with a name or a colour is enough to keep the stored table; a black speaker with a
    // name counts as filled.
    for (int i = 0; i < kSpeakerCount && empty; ++i)
        empty = d.speakerColours[i] == 0 && d.speakerNames[i][0] == 0;
    if (empty && speakers && !speakers->empty()) {
        for (size_t i = 0; i < speakers->size() && i < static_cast<size_t>(kSpeakerCount); ++i) {
            d.speakerColours[i] = (*speakers)[i].colour & 0xFFFFFF;
            CopyField(d.speakerNames[i], (*speakers)[i].name);
        }
    }
}

void SetPictureSeen(SystemData& d, int32_t entryNumber) {
    if (entryNumber >= 0 && entryNumber < kSeenFlagCount) d.seenFlags[entryNumber] = 1;
}

// The range is tested before the array is indexed, so an entry number such as -1 simply reads as
// not seen.
bool IsPictureSeen(const SystemData& d, int32_t entryNumber) {
    return entryNumber >= 0 && entryNumber < kSeenFlagCount && d.seenFlags[entryNumber] != 0;
}

}  // namespace tessaroy
