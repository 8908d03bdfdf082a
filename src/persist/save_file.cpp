// Encoding, checking, writing and reading save files.
#include "persist/save_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/error_log.h"
#include "core/sjis.h"
#include "persist/read_flags.h"
#include "platform/file_system.h"
#include "platform/frame_sink.h"
#include "platform/message_box.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

// Packs a running story into a fixed-size save file and unpacks it again. Writing goes from
// SaveGame through EncodeSaveFile and ScrambleSaveBody to an atomic file write. Reading checks the
// size, the header and then the unscrambled story record, working on private copies that reach the
// caller only after the last check. The header stays unscrambled at the front, so showing a slot
// or editing its comment needs neither the key nor a decoded body. Slots are tied to files by name
// alone: SaveFileEnginePath builds the name and SlotFromFileName parses it.
template <size_t N>
void Terminate(char (&field)[N]) {
    // A text that fills its field loses its last byte, so reading it as a C string cannot run on
    // into the next field.
    field[N - 1] = 0;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

// Callers that do not want the reason pass a null error.
void Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
}

}  // namespace

void ScrambleSaveBody(uint8_t* bytes, size_t size, std::string_view key) {
    uint8_t k[8] = {};
    // A key shorter than eight bytes leaves the rest of k at zero; a longer one is cut at eight.
    std::memcpy(k, key.data(), std::min<size_t>(key.size(), 8));
    for (size_t i = 0; i < size; ++i) {
        const size_t j = i % 8;
        bytes[i] = static_cast<uint8_t>(bytes[i] + k[j]);
        // The key moves with the position and not with the data, so both directions walk the same
        // sequence. Byte 0 gets k[0], byte 8 gets k[0] + 1, byte 16 gets k[0] + 2, while position
        // 7 of each group steps by 8.
        k[j] = static_cast<uint8_t>(k[j] + j + 1);
    }
}

void UnscrambleSaveBody(uint8_t* bytes, size_t size, std::string_view key) {
    uint8_t k[8] = {};
    std::memcpy(k, key.data(), std::min<size_t>(key.size(), 8));
    for (size_t i = 0; i < size; ++i) {
        const size_t j = i % 8;
        // The cast wraps modulo 256 and so undoes the addition: 0xF0 + 0x20 is stored as 0x10, and
        // 0x10 - 0x20 gives 0xF0 again. Decoding must start at the body's first byte, or the key
        // is out of step.
        bytes[i] = static_cast<uint8_t>(bytes[i] - k[j]);
        k[j] = static_cast<uint8_t>(k[j] + j + 1);
    }
}

std::vector<uint8_t> EncodeSaveFile(const SaveHeader& header, const SaveBody& body,
                                    std::string_view key) {
    std::vector<uint8_t> out(kSaveFileSize);
    std::memcpy(out.data(), &header, kSaveHeaderSize);
    std::vector<uint8_t> state = EncodeScriptState(body.state);
    uint8_t* b = out.data() + kSaveHeaderSize;
    std::memcpy(b, state.data(), kScriptStateSize);
    std::memcpy(b + kScriptStateSize, body.values, sizeof body.values);
    // State and values are scrambled as one run, so the key position carries on from one into the
    // other. Both must be in place before this call.
    ScrambleSaveBody(b, kSaveBodySize, key);
    return out;
}

bool DecodeSaveHeader(std::span<const uint8_t> bytes, SaveHeader& out, std::string* error) {
    // Bytes beyond the header are ignored here, so callers can pass a whole file; the exact file
    // size is theirs to check.
    if (bytes.size() < kSaveHeaderSize) {
        Fail(error, "the header is cut short");
        return false;
    }
    auto h = std::make_unique<SaveHeader>();
    std::memcpy(h.get(), bytes.data(), kSaveHeaderSize);
    SlotInfo& s = h->info;
    // Tested before the ranges so that an empty slot gets its own message instead of a date error.
    if (s.year == 0) {
        Fail(error, "the slot record is empty");
        return false;
    }
    // Each field is checked by itself; the day is not matched against the month.
    if (!InRange(s.year, 1, 9999) || !InRange(s.month, 1, 12) || !InRange(s.day, 1, 31) ||
        !InRange(s.hour, 0, 23) || !InRange(s.minute, 0, 59)) {
        Fail(error, "the slot record's date is out of range");
        return false;
    }
    if (s.importance != 0 && s.importance != 1) {
        Fail(error, "the slot record's importance is neither 0 nor 1");
        return false;
    }
    Terminate(s.dateText);
    Terminate(s.scenarioName);
    Terminate(s.comment);
    // Keeps the three colour bytes and drops the top one: 0x12345678 becomes 0x345678.
    s.colour &= 0xFFFFFF;
    out = *h;
    return true;
}

bool DecodeSaveFile(std::span<const uint8_t> bytes, SaveHeader& header, SaveBody& body,
                    std::string* error, std::string_view key) {
    // The fixed-size copies below rely on this exact size, so it has to come first.
    if (bytes.size() != kSaveFileSize) {
        Fail(error, "the file has " + std::to_string(bytes.size()) + " bytes instead of " +
                        std::to_string(kSaveFileSize));
        return false;
    }
    auto h = std::make_unique<SaveHeader>();
    if (!DecodeSaveHeader(bytes, *h, error)) return false;
    // The input is read-only and unscrambling works in place, hence the copy.
    std::vector<uint8_t> plain(bytes.begin() + kSaveHeaderSize, bytes.end());
    UnscrambleSaveBody(plain.data(), plain.size(), key);
    auto b = std::make_unique<SaveBody>();
    std::string why;
    if (!DecodeScriptState(std::span<const uint8_t>(plain.data(), kScriptStateSize), b->state,
                           &why)) {
        Fail(error, "the story record is damaged: " + why);
        return false;
    }
    std::memcpy(b->values, plain.data() + kScriptStateSize, sizeof b->values);
    header = *h;
    // Copied as raw bytes, so SaveBody has to stay trivially copyable.
    std::memcpy(&body, b.get(), sizeof body);
    return true;
}

std::string SaveFileEnginePath(const std::string& baseFolder, int32_t slot) {
    char name[32];
    // The number is not padded: slot 7 gives "File7.sav". Even the longest int32_t fits, with 20
    // bytes including the terminator.
    std::snprintf(name, sizeof name, "File%d.sav", slot);
    // No separator is added before "save", so baseFolder must already end with a backslash.
    return baseFolder + "save\\" + name;
}

std::string SaveFilePath(const std::string& baseFolder, int32_t slot) {
    return NativePath(SaveFileEnginePath(baseFolder, slot));
}

int32_t SlotFromFileName(std::string_view name) {
    // Nine characters are the shortest match: "File", one digit and ".sav".
    if (name.size() < 9 || !AsciiEqualNoCase(name.substr(0, 4), "File") ||
        !AsciiEqualNoCase(name.substr(name.size() - 4), ".sav"))
        return -1;
    // Eight characters are fixed, so "File12.sav" with its ten leaves the two digits "12".
    std::string_view digits = name.substr(4, name.size() - 8);
    // Four digits keep n at 9999 or less, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 4) return -1;
    int32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < kSlotTableSize ? n : -1;
}

std::vector<int32_t> ListSaveSlots(const std::string& baseFolder) {
    std::vector<int32_t> slots;
    for (const std::string& name : ListRegularFiles(NativePath(baseFolder + "save"))) {
        int32_t slot = SlotFromFileName(name);
        if (slot >= 0) slots.push_back(slot);
    }
    std::sort(slots.begin(), slots.end());
    // "File7.sav" and "File07.sav" both parse as slot 7. std::unique removes only neighbouring
    // duplicates, so the sort must come first.
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

void FillSlotInfo(SlotInfo& info, const std::tm& local, std::string_view sceneTitle,
                  std::string_view comment, uint32_t colour, int32_t importance) {
    // Clears the unused bytes and the text tails too, so nothing left over in memory ends up in
    // the file.
    std::memset(&info, 0, sizeof info);
    // std::tm counts years from 1900 and months from 0.
    info.year = local.tm_year + 1900;
    info.month = local.tm_mon + 1;
    info.day = local.tm_mday;
    info.hour = local.tm_hour;
    info.minute = local.tm_min;
    char date[64];
    std::snprintf(date, sizeof date, "%d/%02d/%02d/%02d:%02d", info.year, info.month, info.day,
                  info.hour, info.minute);
    CopyField(info.dateText, date);
    CopyField(info.scenarioName, sceneTitle);
    CopyField(info.comment, comment);
    info.colour = colour & 0xFFFFFF;
    // Any non-zero value becomes 1, because DecodeSaveHeader refuses everything but 0 and 1.
    info.importance = importance ? 1 : 0;
}

std::string PageCommentText(const MessagePage& page) {
    std::string text;
    const int32_t count = std::clamp(page.cellCount, 0, kPageCells);
    for (int32_t i = 0; i < count; ++i) {
        // strnlen stops at the cell's end, so a cell filled without a terminator is still read
        // within bounds.
        std::string_view ch(page.cells[i].ch, strnlen(page.cells[i].ch, sizeof page.cells[i].ch));
        if (ch == "\n")
            text += "\r\n";
        else
            text += ch;
        // Stops only once the text is over the limit; SjisPrefix then makes the final cut on a
        // character boundary.
        if (text.size() > static_cast<size_t>(kCommentMax)) break;
    }
    return std::string(SjisPrefix(text, kCommentMax));
}

void MakeThumbnail(const PixelView& picture, uint8_t (&out)[kThumbnailBytes]) {
    // An empty picture therefore gives an all-black thumbnail.
    std::memset(out, 0, sizeof out);
    if (picture.Empty()) return;
    const int32_t w = picture.width, h = picture.height;
    std::vector<uint32_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h));
    ConvertToXrgb8888(picture, FrameRect{0, 0, w, h}, rgb.data(), w);
    constexpr int32_t kStretchW = kThumbnailWidth * 5, kStretchH = kThumbnailHeight * 5;
    for (int32_t ty = 0; ty < kThumbnailHeight; ++ty) {
        // The top row, ty = 0, goes to stored row 95, at byte 95 * 384 = 36480.
        uint8_t* row = out + static_cast<size_t>(kThumbnailHeight - 1 - ty) * kThumbnailWidth * 3;
        for (int32_t tx = 0; tx < kThumbnailWidth; ++tx) {
            uint32_t r = 0, g = 0, b = 0;
            for (int32_t dy = ty * 5; dy < ty * 5 + 5; ++dy) {
                // Picks the source row for a stretched row: with h = 720, dy = 100 gives 100 * 720
                // / 480 = 150. As dy stays below 480, sy stays below h; 64 bits keep the product
                // from overflowing.
                const int64_t sy = static_cast<int64_t>(dy) * h / kStretchH;
                for (int32_t dx = tx * 5; dx < tx * 5 + 5; ++dx) {
                    const int64_t sx = static_cast<int64_t>(dx) * w / kStretchW;
                    const uint32_t p = rgb[static_cast<size_t>(sy * w + sx)];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            // Each sum holds 25 samples, at most 6375, so the quotient fits a byte.
            row[tx * 3] = static_cast<uint8_t>(b / 25);
            row[tx * 3 + 1] = static_cast<uint8_t>(g / 25);
            row[tx * 3 + 2] = static_cast<uint8_t>(r / 25);
        }
    }
}

bool SaveGame(int32_t slot, const SaveHeader& header, CScriptData& data, CReadFlags* readFlags,
              const std::string& baseFolder, WindowHandle owner) {
    auto body = std::make_unique<SaveBody>();
    std::memcpy(&body->state, &data.State(), sizeof body->state);
    // Entries past the store's count are written as zero.
    std::memset(body->values, 0, sizeof body->values);
    const VariableStore& vars = data.Vars();
    for (int32_t i = 0; i < vars.Count(); ++i) body->values[i] = vars.Record(i).value;
    std::vector<uint8_t> bytes = EncodeSaveFile(header, *body);
    const std::string path = SaveFilePath(baseFolder, slot);
    // The folder must exist before the write; if it cannot be made, no write is tried.
    const bool ok = MakeDirectories(NativePath(baseFolder + "save")) &&
                    WriteFileAtomic(path, bytes.data(), bytes.size());
    if (!ok) {
        ErrorLog().Printf("SaveGame: %s cannot be written; the slot keeps its old file",
                          path.c_str());
        ShowMessageBox(owner, Cp932("保存に失敗しました"), "ERROR", MB_OK);
        return false;
    }
    // Flags that were not loaded are not written out. A failure here is only logged, since the
    // game file itself is already in place.
    if (readFlags && readFlags->Loaded() && !readFlags->SaveReadFlags(baseFolder))
        ErrorLog().Write("SaveGame: the read flags could not be saved");
    return true;
}

LoadGameResult LoadGame(int32_t slot, CScriptData& data, CReadFlags* readFlags,
                        const std::string& baseFolder, std::string* error) {
    const std::string path = SaveFilePath(baseFolder, slot);
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) {
        Fail(error, path + " cannot be read");
        return LoadGameResult::kNoFile;
    }
    auto header = std::make_unique<SaveHeader>();
    auto body = std::make_unique<SaveBody>();
    std::string why;
    if (!DecodeSaveFile(*bytes, *header, *body, &why)) {
        ErrorLog().Printf("LoadGame: %s refused: %s", path.c_str(), why.c_str());
        Fail(error, path + ": " + why);
        return LoadGameResult::kDamaged;
    }
    // The last step that can refuse. The variables are changed only after it succeeds, so a
    // refused file leaves them alone.
    if (!data.RestoreState(body->state, &why)) {
        ErrorLog().Printf("LoadGame: %s refused: %s", path.c_str(), why.c_str());
        Fail(error, path + ": " + why);
        return LoadGameResult::kRefused;
    }
    VariableStore& vars = data.Vars();
    // Values are matched by index and not by name, so the store must have the same order as when
    // the file was written.
    for (int32_t i = 0; i < vars.Count(); ++i)
        if (!VariableStore::IsGlobalName(FieldText(vars.Record(i).name)))
            vars.SetVarAt(i, body->values[i]);
    if (readFlags) readFlags->SetPageWasRead(true);
    return LoadGameResult::kLoaded;
}

std::optional<SaveHeader> ReadSaveHeader(int32_t slot, const std::string& baseFolder,
                                         std::string* error) {
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(SaveFilePath(baseFolder, slot));
    if (!bytes) {
        Fail(error, "the file cannot be read");
        return std::nullopt;
    }
    // DecodeSaveHeader would accept a cut file that still has its header, so the size is checked
    // here. The body is not decoded, so damage there goes unnoticed until LoadGame.
    if (bytes->size() != kSaveFileSize) {
        Fail(error, "the file has " + std::to_string(bytes->size()) + " bytes instead of " +
                        std::to_string(kSaveFileSize));
        return std::nullopt;
    }
    auto header = std::make_unique<SaveHeader>();
    if (!DecodeSaveHeader(*bytes, *header, error)) return std::nullopt;
    return *header;
}

bool WriteSlotInfo(int32_t slot, const SlotInfo& edited, const std::string& baseFolder) {
    const std::string path = SaveFilePath(baseFolder, slot);
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    SaveHeader header;
    std::string why;
    // The order matters: bytes is dereferenced only after it is known to hold a value.
    if (!bytes || bytes->size() != kSaveFileSize || !DecodeSaveHeader(*bytes, header, &why)) {
        ErrorLog().Printf("WriteSlotInfo: %s is not a whole save file; left as it is",
                          path.c_str());
        return false;
    }
    SlotInfo& info = header.info;
    std::memcpy(info.comment, edited.comment, sizeof info.comment);
    Terminate(info.comment);
    info.colour = edited.colour & 0xFFFFFF;
    info.importance = edited.importance ? 1 : 0;
    // The slot information is the first 360 bytes of the file, so only these change; thumbnail and
    // scrambled body go back byte for byte.
    std::memcpy(bytes->data(), &info, sizeof info);
    if (!WriteFileAtomic(path, bytes->data(), bytes->size())) {
        ErrorLog().Printf("WriteSlotInfo: %s cannot be written", path.c_str());
        return false;
    }
    return true;
}

// Does not look at importance; a caller that honours protected slots has to check it first.
bool DeleteSaveFile(int32_t slot, const std::string& baseFolder) {
    return RemoveFile(SaveFilePath(baseFolder, slot));
}

bool SaveFileExists(int32_t slot, const std::string& baseFolder) {
    return FileExists(SaveFilePath(baseFolder, slot));
}

}  // namespace tessaroy
