// Feeds arbitrary bytes to the tables read at start-up besides the script's own: the character
// composition tables ("c_base.csv", "c_parts.csv") and the speaker table ("name.csv"). The first
// byte picks the table; the input is also looked up in the loaded tables, split at its first
// commas as character, pose and part. Whatever was kept must fit the records it is copied into.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "script/system_data.h"
#include "script/character_tables.h"

using namespace tessaroy;

namespace {

std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> out;
    while (out.size() < 3) {
        size_t comma = text.find(',');
        out.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    while (out.size() < 3) out.push_back({});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    std::span<const uint8_t> body(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());

    if (mode == 2) {
        std::vector<SpeakerEntry> speakers = ParseSpeakerTable(body);
        if (speakers.size() > size_t(kSpeakerCount)) __builtin_trap();
        auto system = std::make_unique<SystemData>();
        SetSystemDefaults(*system, 0, &speakers);
        for (const auto& name : system->speakerNames)
            if (std::memchr(name, 0, sizeof name) == nullptr) __builtin_trap();
        return 0;
    }
    CharacterTables tables;
    if (mode == 0) {
        tables.LoadBases(body);
        // The parts of the same bytes, so a base and its parts can name the same character.
        tables.LoadParts(body);
    } else {
        tables.LoadParts(body);
    }
    if (tables.BaseRowCount() > CharacterTables::kMaxBaseRows ||
        tables.PartRowCount() > CharacterTables::kMaxPartRows)
        __builtin_trap();
    const std::vector<std::string_view> f = Fields(text.substr(0, text.find('\n')));
    if (auto base = tables.FindBase(f[0], f[1]))
        if (base->size() > CharacterTables::kMaxPicture) __builtin_trap();
    if (auto part = tables.FindPart(f[0], f[1], f[2]))
        if (part->picture.size() > CharacterTables::kMaxPicture) __builtin_trap();
    return 0;
}
