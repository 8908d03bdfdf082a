// The whole vocabulary, looked up by name ignoring case.
#include "script/command_table.h"

#include <string>
#include <unordered_map>

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

const std::unordered_map<std::string, const CommandSpec*>& Table() {
    static const std::unordered_map<std::string, const CommandSpec*> table = [] {
        std::unordered_map<std::string, const CommandSpec*> t;
        for (auto group : {FlowCommands(), VariableCommands(), SceneCommands(), WindowCommands(),
                           ChoiceCommands(), SoundCommands(), SystemCommands()})
            for (const CommandSpec& spec : group) t.emplace(Lower(spec.name), &spec);
        return t;
    }();
    return table;
}

}  // namespace

const CommandSpec* FindCommand(std::string_view name) {
    // Command names are ASCII, so folding ASCII letters is the whole comparison; a name with
    // a two-byte character cannot match any entry.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return nullptr;
    auto it = Table().find(Lower(name));
    return it == Table().end() ? nullptr : it->second;
}
