// The record of the running story: script position, message pages, fonts, windows, choices,
// the JumpR stack, picture layers, sound records, weather and the picture pool. It is held in
// memory exactly as it is stored in save files (135,036 bytes, little-endian, fixed-size
// NUL-terminated strings), so every record here has a fixed layout checked at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaroy {

static_assert(std::endian::native == std::endian::little,
              "saved records are stored in the host's byte order, which must be little-endian");

constexpr int kWindowCount = 3;
constexpr int kPageCells = 905;
constexpr int kPageRubies = 16;
constexpr int kPageRubyCells = 64;
constexpr int kChoiceCount = 5;
constexpr int kMaskChoiceCount = 16;
constexpr int kJumpStackSize = 100;
constexpr int kLayerCount = 6;  // background and five characters
constexpr int kCharacterCount = 5;
constexpr int kSystemLayerCount = 10;
constexpr int kSoundChannelCount = 8;
constexpr int kPoolSlotCount = 100;

// One character of a page (or of its ruby line).
struct TextCell {
    uint32_t zero;
    char ch[4];  // one or two CP932 bytes and a NUL; a line break is "\n"
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
    uint8_t r, g, b;
    uint8_t zero2[2];
    uint8_t iconFlag;
    uint8_t iconIndex;
    uint8_t pad;
};
static_assert(sizeof(TextCell) == 32);

struct RubyRecord {
    int32_t firstCell;
    char text[16];
    int32_t baseLength;
};
static_assert(sizeof(RubyRecord) == 24);

struct MessagePage {
    TextCell cells[kPageCells];
    char voiceNames[3][32];  // channels 5, 6 and 7
    char speakerName[32];
    int32_t speakerIndex;
    int32_t cellCount;
    RubyRecord rubies[kPageRubies];
    int32_t rubyCount;
    TextCell rubyCells[kPageRubyCells];
    int32_t rubyCellCount;
    int32_t extentWidth;
    int32_t extentHeight;
    int32_t segmentStart;
};
static_assert(sizeof(MessagePage) == 31548);

struct FontRecord {
    uint8_t r, g, b;
    uint8_t zero;
    int32_t x0;
    int32_t y0;
    int32_t cellWidth;
    int32_t cellHeight;
    char faceName[32];
    uint8_t reserved[4];
};
static_assert(sizeof(FontRecord) == 56);

struct WindowRecord {
    int32_t frameOn;
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
    int32_t reserved[5];
    char imageName[32];
    uint8_t priority;
    uint8_t pad[3];
    int32_t novel;
    int32_t textX;
    int32_t textY;
};
static_assert(sizeof(WindowRecord) == 88);

struct ChoiceRecord {
    uint8_t kind;
    uint8_t index;
    uint8_t reserved[32];
    char label[32];
    char text[150];
};
static_assert(sizeof(ChoiceRecord) == 216);
static_assert(offsetof(ChoiceRecord, label) == 34 && offsetof(ChoiceRecord, text) == 66);

struct MaskChoiceRecord {
    uint8_t active;
    uint8_t index;
    uint8_t reserved[32];
    char label[32];
    uint8_t reserved2[82];
    uint8_t r, g, b;
    uint8_t reserved3[65];
};
static_assert(sizeof(MaskChoiceRecord) == 216);
static_assert(offsetof(MaskChoiceRecord, label) == 34 && offsetof(MaskChoiceRecord, r) == 148);

// Blend modes of a layer.
enum : uint32_t { kBlendOpaque = 0, kBlendKeyed = 1, kBlendAlpha = 2 };

struct LayerRecord {
    uint32_t shown;    // system layers only
    uint32_t present;  // 1 when the layer holds a picture
    uint32_t blendMode;
    char name[32];
    int32_t slot;  // picture pool slot, -1 for none
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t priority;
    int32_t rate;  // percent
    uint8_t zero[8];
    uint8_t r, g, b;
    uint8_t zero2;
};
static_assert(sizeof(LayerRecord) == 84);

struct PartRecord {
    char name[32];
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(PartRecord) == 48);

struct LayerSet {
    LayerRecord layers[kLayerCount];
    uint32_t order[kLayerCount];
    PartRecord parts[kLayerCount];
    uint8_t zero[36];
    int32_t offsetX;
    int32_t offsetY;
    char overlayName[32];
    uint32_t quilmOn;
    uint32_t reversalOn;
};
static_assert(sizeof(LayerSet) == 900);
static_assert(offsetof(LayerSet, order) == 504 && offsetof(LayerSet, parts) == 528 &&
              offsetof(LayerSet, offsetX) == 852 && offsetof(LayerSet, overlayName) == 860);

struct SoundRecord {
    char fileName[32];
    uint32_t pendingLoop;
    uint32_t loop;
};
static_assert(sizeof(SoundRecord) == 40);

// Camera and wind of one weather kind.
struct WeatherView {
    int32_t cameraPosition[3];
    int32_t cameraDirection[3];
    int32_t windDirection[3];
};
static_assert(sizeof(WeatherView) == 36);

// Everything a loaded game needs to restart its weather as it was.
struct WeatherState {
    uint32_t rainOn;
    int32_t rainPower;
    int32_t rainSpeed;
    uint32_t snowOn;
    char snowImage[32];
    int32_t snowPower;
    int32_t snowSpeed;
    uint32_t leafOn;
    int32_t leafPower;
    int32_t leafKind;
    int32_t leafThreshold;
    WeatherView views[3];  // rain, snow, leaves
    char maskName[32];
    uint32_t systemIcon;
    uint8_t reserved[808];
};
static_assert(sizeof(WeatherState) == 1024);

// What the picture pool needs to recreate a slot's picture after a load.
struct PoolSlotRecord {
    int32_t refCount;
    char name[32];  // "指定無し" for a colour surface
    uint8_t r, g, b, alpha;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(PoolSlotRecord) == 48);

// Choice modes.
enum : uint32_t { kChoiceNone = 0, kChoiceText = 1, kChoiceMask = 2 };

struct ScriptState {
    char scriptName[32];
    uint32_t textPointer;  // kept for the layout; always 0 (the text lives in CScriptData)
    uint32_t position;     // index of the next statement
    char sceneTitle[52];
    MessagePage pages[kWindowCount];
    FontRecord fonts[kWindowCount];
    WindowRecord windows[kWindowCount];
    uint32_t currentWindow;
    ChoiceRecord choices[kChoiceCount];
    MaskChoiceRecord maskChoices[kMaskChoiceCount];
    char maskImage[32];
    uint32_t choiceCount;
    uint32_t maskChoiceCount;
    uint32_t choiceRequested;
    char jumpNames[kJumpStackSize][260];
    uint32_t jumpPositions[kJumpStackSize];
    uint32_t jumpDepth;
    uint32_t choiceMode;
    LayerSet layerSets[2];  // 0 current, 1 pending
    LayerRecord systemLayers[kSystemLayerCount];
    uint32_t systemOrder[kSystemLayerCount];
    SoundRecord sounds[kSoundChannelCount];
    WeatherState weather;
    uint32_t waitIcon;
    uint32_t sysLock;
    uint32_t windowDisplay;
    uint32_t dayDisplay;
    uint32_t syncStart;
    char dayText[32];
    PoolSlotRecord pool[kPoolSlotCount];

    LayerSet& Current() { return layerSets[0]; }
    LayerSet& Pending() { return layerSets[1]; }
};
static_assert(sizeof(ScriptState) == 135036);
static_assert(offsetof(ScriptState, position) == 36 && offsetof(ScriptState, pages) == 92 &&
              offsetof(ScriptState, fonts) == 94736 && offsetof(ScriptState, windows) == 94904 &&
              offsetof(ScriptState, choices) == 95172 &&
              offsetof(ScriptState, jumpNames) == 99752 &&
              offsetof(ScriptState, jumpPositions) == 125752 &&
              offsetof(ScriptState, layerSets) == 126160 &&
              offsetof(ScriptState, systemLayers) == 127960 &&
              offsetof(ScriptState, sounds) == 128840 && offsetof(ScriptState, weather) == 129160 &&
              offsetof(ScriptState, dayText) == 130204 && offsetof(ScriptState, pool) == 130236);

constexpr size_t kScriptStateSize = sizeof(ScriptState);

// The state of a new story: windows in normal mode with "WIN1.BMP", white text of 25 x 25 cells,
// empty pages, choices, stack, layers (slot -1, priority 100), sounds, weather and flags.
void ResetScriptState(ScriptState& state);

// Empties a page; nobody speaks.
void ClearPage(MessagePage& page);
// Empties one layer: no picture, slot -1, white colour; position and priority kept.
void ClearLayerRecord(LayerRecord& layer);

// The stored form: 135,036 bytes with the text pointer zeroed.
std::vector<uint8_t> EncodeScriptState(const ScriptState& state);

// Reads a stored record into out. Every string is terminated within its field; a record of the
// wrong size or with an index or count out of range is refused (false, with the reason in
// error) and out is left untouched.
[[nodiscard]] bool DecodeScriptState(std::span<const uint8_t> bytes, ScriptState& out, std::string* error);

}  // namespace tessaroy
