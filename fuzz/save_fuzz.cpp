// Feeds arbitrary bytes to the readers of the player's files. The first byte picks the reader:
// 0 the read-flag table (checked against a fixed set of scripts, then used at a few click
// waits and stored again), 1 a whole save file as it stands, 2 a save file whose body is the
// input (padded to its size and scrambled here, so the story record's checks are reached),
// 3 a save file's slot record and file name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persist/read_flags.h"
#include "persist/save_file.h"
#include "platform/message_box.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 4;
    std::vector<uint8_t> body(data + 1, data + size);

    if (mode == 0) {
        static const std::vector<CReadFlags::Entry> entries = {
            {"a.txt", 3}, {"b.txt", 0}, {"c.txt", 2}, {"num.csv", 0}};
        CReadFlags flags;
        flags.Adopt(entries, &body);
        for (int32_t k = -1; k <= 4; ++k) {
            flags.OnClickWait("a.txt", k);
            flags.OnClickWait("C.TXT", k);
        }
        std::vector<uint8_t> again = flags.Encode();
        CReadFlags reread;
        if (reread.Adopt(entries, &again) != CReadFlags::LoadResult::kLoaded) __builtin_trap();
        return 0;
    }

    auto header = std::make_unique<SaveHeader>();
    auto save = std::make_unique<SaveBody>();
    std::string error;
    if (mode == 1) {
        DecodeSaveFile(body, *header, *save, &error);
        return 0;
    }
    if (mode == 2) {
        std::vector<uint8_t> file(kSaveFileSize, 0);
        SlotInfo& info = *reinterpret_cast<SlotInfo*>(file.data());
        info.year = 2026;
        info.month = info.day = 1;
        if (!body.empty())
            std::memcpy(file.data() + kSaveHeaderSize, body.data(),
                        std::min(body.size(), kSaveBodySize));
        ScrambleSaveBody(file.data() + kSaveHeaderSize, kSaveBodySize);
        if (DecodeSaveFile(file, *header, *save, &error)) {
            // What was accepted is stored and read back unchanged.
            std::vector<uint8_t> stored = EncodeSaveFile(*header, *save);
            auto header2 = std::make_unique<SaveHeader>();
            auto save2 = std::make_unique<SaveBody>();
            if (!DecodeSaveFile(stored, *header2, *save2, &error) ||
                EncodeSaveFile(*header2, *save2) != stored)
                __builtin_trap();
        }
        return 0;
    }
    DecodeSaveHeader(body, *header, &error);
    SlotFromFileName(std::string(body.begin(), body.end()));
    return 0;
}
