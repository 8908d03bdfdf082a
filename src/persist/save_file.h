// Save files: one file "File%d.sav" per slot in "save\" under the install folder, holding the
// slot information and a 128 x 96 thumbnail in plain, then the whole story record and the game
// variables, scrambled with a key that changes with every byte. Files are written atomically,
// and a file is only used once it has been read whole and checked.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "platform/pixel_view.h"
#include "script/script_state.h"
#include "script/variable_store.h"

namespace tessaroy {

class CScriptData;
class CReadFlags;

static_assert(std::endian::native == std::endian::little);

// The key the body of a save file is scrambled with (eight ASCII characters).
inline constexpr char kSaveBodyKey[] = "Tr4sVgQ8";

inline constexpr int32_t kThumbnailWidth = 128;
inline constexpr int32_t kThumbnailHeight = 96;
inline constexpr size_t kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 3;
// Slot numbers the folder may hold; the dialog shows 1..100.
inline constexpr int32_t kSlotTableSize = 1024;
inline constexpr int32_t kCommentMax = 259;  // CP932 bytes

struct SlotInfo {
    int32_t year;  // 0 marks an empty record
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    char dateText[18];  // "%d/%02d/%02d/%02d:%02d"
    char scenarioName[52];
    char comment[260];
    uint8_t zero[2];
    uint32_t colour;     // red in the low byte, then green, then blue
    int32_t importance;  // 1 protected
};
static_assert(sizeof(SlotInfo) == 360);
static_assert(offsetof(SlotInfo, dateText) == 20 && offsetof(SlotInfo, scenarioName) == 38 &&
              offsetof(SlotInfo, comment) == 90 && offsetof(SlotInfo, colour) == 352 &&
              offsetof(SlotInfo, importance) == 356);

// The plain part of a save file. The thumbnail is a 24-bit bottom-up bitmap without padding
// (rows of 384 bytes, blue, green, red).
struct SaveHeader {
    SlotInfo info;
    uint8_t thumbnail[kThumbnailBytes];
};
static_assert(sizeof(SaveHeader) == 37224);

// The scrambled part: the story record as it is held, then every variable's value in the
// order of the variable store.
struct SaveBody {
    ScriptState state;
    int32_t values[VariableStore::kCapacity];
};
static_assert(sizeof(SaveBody) == 143036);

inline constexpr size_t kSaveHeaderSize = sizeof(SaveHeader);
inline constexpr size_t kSaveBodySize = sizeof(SaveBody);
inline constexpr size_t kSaveFileSize = kSaveHeaderSize + kSaveBodySize;
static_assert(kSaveFileSize == 180260);

// Working key K starts as key; for byte i with j = i mod 8 the byte gets K[j] added (scramble)
// or subtracted (unscramble), then K[j] += j + 1. All modulo 256.
void ScrambleSaveBody(uint8_t* bytes, size_t size, std::string_view key = kSaveBodyKey);
void UnscrambleSaveBody(uint8_t* bytes, size_t size, std::string_view key = kSaveBodyKey);

// The file's bytes (kSaveFileSize) from a header and a body; the body's text pointer is zeroed.
std::vector<uint8_t> EncodeSaveFile(const SaveHeader& header, const SaveBody& body,
                                    std::string_view key = kSaveBodyKey);

// A stored header, checked: the date fields in their ranges, the strings terminated within
// their fields, importance 0 or 1. False (the reason in error) for an empty or bad record.
bool DecodeSaveHeader(std::span<const uint8_t> bytes, SaveHeader& out, std::string* error);
// A whole file: exactly kSaveFileSize bytes, a good header and a body whose story record passes
// its checks. The outputs are written only on success.
bool DecodeSaveFile(std::span<const uint8_t> bytes, SaveHeader& header, SaveBody& body,
                    std::string* error, std::string_view key = kSaveBodyKey);

// Engine path base + "save\File<slot>.sav", and its native form.
std::string SaveFileEnginePath(const std::string& baseFolder, int32_t slot);
std::string SaveFilePath(const std::string& baseFolder, int32_t slot);
// The slot number of a file name "File<digits>.sav" (letters in any case), or -1 when the
// name has another form or the number lies outside 0..kSlotTableSize - 1.
int32_t SlotFromFileName(std::string_view fileName);
// The slots that have a file in the folder, ascending.
std::vector<int32_t> ListSaveSlots(const std::string& baseFolder);

// Date, date text, scenario name, comment, colour and importance of a new save.
void FillSlotInfo(SlotInfo& info, const std::tm& local, std::string_view sceneTitle,
                  std::string_view comment, uint32_t colour, int32_t importance);
// The text of a page as a comment: each cell's characters, a line break as CR LF, cut at 259
// bytes without splitting a character.
std::string PageCommentText(const MessagePage& page);
// The thumbnail of a picture: stretched to 640 x 480 by taking the nearest pixel, then each
// 5 x 5 block averaged per channel (truncated), stored bottom-up as blue, green, red.
void MakeThumbnail(const PixelView& picture, uint8_t (&out)[kThumbnailBytes]);

// What LoadGame found.
enum class LoadGameResult : int32_t {
    kLoaded = 0,
    kNoFile = 1,   // no file, or it cannot be read
    kDamaged = 2,  // wrong size, bad header or body
    kRefused = 3,  // its script cannot be loaded or its position lies outside it
};

// Writes the slot's file from the running story (the picture pool's records must have been
// copied into the story record first) and then the read flags. A failure shows
// "保存に失敗しました" (caption "ERROR") and leaves the slot's previous file as it was.
[[nodiscard]] bool SaveGame(int32_t slot, const SaveHeader& header, CScriptData& data,
                            CReadFlags* readFlags, const std::string& baseFolder,
                            WindowHandle owner);
// Reads and checks the slot's file and only then makes it the running story: the record and
// its script, the game variables (global ones keep their values), the page counted as read.
// Otherwise the running story is left as it was; the reason goes to error and the error log.
[[nodiscard]] LoadGameResult LoadGame(int32_t slot, CScriptData& data, CReadFlags* readFlags,
                                      const std::string& baseFolder, std::string* error);
// The header of the slot's file when the file is whole and its header good.
std::optional<SaveHeader> ReadSaveHeader(int32_t slot, const std::string& baseFolder,
                                         std::string* error = nullptr);
// Replaces comment, colour and importance in the slot's file (which must be whole); the rest
// of the file is kept. Written atomically.
[[nodiscard]] bool WriteSlotInfo(int32_t slot, const SlotInfo& edited,
                                 const std::string& baseFolder);
[[nodiscard]] bool DeleteSaveFile(int32_t slot, const std::string& baseFolder);
bool SaveFileExists(int32_t slot, const std::string& baseFolder);

}  // namespace tessaroy
