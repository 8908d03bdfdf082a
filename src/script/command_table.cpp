// The whole vocabulary: the groups' entries gathered in id order with their group, looked up by
// name ignoring case.
#include "script/command_table.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaroy {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

struct Vocabulary {
    std::vector<CommandSpec> entries;  // in id order
    std::array<const CommandSpec*, size_t(CommandId::kCount)> byId{};
    std::unordered_map<std::string, const CommandSpec*> byName;
};

const Vocabulary& Table() {
    static const Vocabulary table = [] {
        Vocabulary v;
        const std::pair<CommandGroup, std::span<const CommandSpec>> groups[] = {
            {CommandGroup::kFlow, FlowCommands()},
            {CommandGroup::kVariable, VariableCommands()},
            {CommandGroup::kScene, SceneCommands()},
            {CommandGroup::kWindow, WindowCommands()},
            {CommandGroup::kChoice, ChoiceCommands()},
            {CommandGroup::kSound, SoundCommands()},
            {CommandGroup::kSystem, SystemCommands()}};
        for (const auto& [group, specs] : groups)
            for (CommandSpec spec : specs) {
                spec.group = group;
                v.entries.push_back(spec);
            }
        std::sort(v.entries.begin(), v.entries.end(),
                  [](const CommandSpec& a, const CommandSpec& b) { return a.id < b.id; });
        for (const CommandSpec& spec : v.entries) {
            v.byId[size_t(spec.id)] = &spec;
            v.byName.emplace(Lower(spec.name), &spec);
        }
        return v;
    }();
    return table;
}

}  // namespace

const CommandSpec* FindCommand(std::string_view name) {
    // Command names are ASCII, so folding ASCII letters is the whole comparison; a name with
    // a two-byte character cannot match any entry.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return nullptr;
    auto it = Table().byName.find(Lower(name));
    return it == Table().byName.end() ? nullptr : it->second;
}

const CommandSpec* CommandOf(CommandId id) {
    const size_t i = size_t(id);
    return i < Table().byId.size() ? Table().byId[i] : nullptr;
}

std::span<const CommandSpec> AllCommands() {
    return Table().entries;
}

}  // namespace tessaroy
