// The system data: one 26,860-byte block of everything that outlives a game (options, speaker
// table, save dialog settings, global variables, picture seen flags), kept in memory for the
// whole run and stored byte for byte in "sys\system.dat" under the install folder.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

static_assert(std::endian::native == std::endian::little);

constexpr int kSpeakerCount = 40;
constexpr int kSeenFlagCount = 2024;

struct SystemData {
    int32_t fullScreen;
    int32_t reserved[8];
    uint8_t speakerColoursOn;
    char fontFace[35];
    int32_t antiAlias;
    int32_t bold;
    int32_t shadow;
    int32_t outline;
    uint8_t colour[3];
    uint8_t pad0;
    int32_t textSpeed;
    int32_t autoAdvance;
    int32_t autoSpeedNoVoice;
    int32_t autoSpeedVoice;
    int32_t readColourOn;
    uint8_t readColour[3];
    uint8_t pad1;
    int32_t speakerColours[kSpeakerCount];  // R | G << 8 | B << 16
    char speakerNames[kSpeakerCount][260];
    int32_t windowShown;
    int32_t windowRed;
    int32_t windowGreen;
    int32_t windowBlue;
    int32_t windowAlpha;
    int32_t seVolume;  // steps 0..100; the volume is -70 x step
    int32_t bgmVolume;
    int32_t voiceVolume;
    int32_t reserved2;
    int32_t seMute;
    int32_t bgmMute;
    int32_t voiceMute;
    int32_t reserved3;
    int32_t allMute;
    int32_t lowerMusic;
    int32_t mouseFollow;
    int32_t effectSkip;
    int32_t unreadSkip;
    int32_t sortKind;
    int32_t sortDirection;
    int32_t lastSlot;
    int32_t storyEnd;
    int32_t variables[2000];
    int32_t seenFlags[kSeenFlagCount];
};
static_assert(sizeof(SystemData) == 26860);
static_assert(offsetof(SystemData, fontFace) == 37 && offsetof(SystemData, antiAlias) == 72 &&
              offsetof(SystemData, colour) == 88 && offsetof(SystemData, textSpeed) == 92 &&
              offsetof(SystemData, readColour) == 112 &&
              offsetof(SystemData, speakerColours) == 116 &&
              offsetof(SystemData, speakerNames) == 276 &&
              offsetof(SystemData, windowShown) == 10676 &&
              offsetof(SystemData, seVolume) == 10696 && offsetof(SystemData, seMute) == 10712 &&
              offsetof(SystemData, allMute) == 10728 && offsetof(SystemData, sortKind) == 10748 &&
              offsetof(SystemData, storyEnd) == 10760 && offsetof(SystemData, variables) == 10764 &&
              offsetof(SystemData, seenFlags) == 18764);

// The speakers of "name.csv": colour and name per line (at most 40).
struct SpeakerEntry {
    int32_t colour;  // R | G << 8 | B << 16
    std::string name;
};
std::vector<SpeakerEntry> ParseSpeakerTable(std::span<const uint8_t> csv,
                                            std::string_view fileName = "name.csv");

// keepData 0 first zeroes the whole block; then every option gets its default. The sort
// order, the story-end mark, the variables and the seen flags are left as they are, and with
// keepData 1 (the option dialog's reset) so is the full-screen switch, which follows the
// screen. The speaker table is filled from speakers (empty without them).
void SetSystemDefaults(SystemData& data, int keepData,
                       const std::vector<SpeakerEntry>* speakers = nullptr);

// Brings every value into its range and terminates every string.
void ClampSystemData(SystemData& data);

// The file's contents: the block, or the defaults overlaid with as much of a short file as
// there is; always clamped. Reports problems to the error log.
void DecodeSystemData(std::span<const uint8_t> bytes, SystemData& data,
                      const std::vector<SpeakerEntry>* speakers = nullptr);

// Seen flags by picture archive entry number; numbers outside the table are ignored.
void SetPictureSeen(SystemData& data, int32_t entryNumber);
bool IsPictureSeen(const SystemData& data, int32_t entryNumber);

}  // namespace tessaroy
