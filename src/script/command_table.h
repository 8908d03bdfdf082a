// The command vocabulary: one entry per command, carrying both halves of it. The parser half
// (the handler) changes the story state and answers the StepResult; the presentation half is
// named by the entry's id, which the scene composer switches on and which the main game task's
// presenter table (command_presenters.h) maps to a handler. Each group (flow, variables, scene,
// windows, choices, sound, system) lists its entries in its own commands_*.cpp, the names that
// are only accepted included.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/command_ids.h"
#include "script/script_data.h"

namespace tessaroy {

using CommandHandler = StepResult (*)(CScriptData& data);

enum class CommandGroup : uint8_t { kFlow, kVariable, kScene, kWindow, kChoice, kSound, kSystem };

// What the presentation side does with a command once its handler has answered.
enum class Presentation : uint8_t {
    kShown,     // the presentation side carries it out
    kParsed,    // the handler's change to the story state is all of it
    kAccepted,  // accepted for the scripts' sake; it has no effect at all
};


struct CommandSpec {
    const char* name;  // as the vocabulary writes it
    CommandId id;
    CommandHandler handler;
    Presentation presentation = Presentation::kShown;
    CommandGroup group = CommandGroup::kFlow;  // filled in by the table
};

// Each group's entries; their group field is filled in when the table is built.
std::span<const CommandSpec> FlowCommands();
std::span<const CommandSpec> VariableCommands();
std::span<const CommandSpec> SceneCommands();
std::span<const CommandSpec> WindowCommands();
std::span<const CommandSpec> ChoiceCommands();
std::span<const CommandSpec> SoundCommands();
std::span<const CommandSpec> SystemCommands();

// The command with this name compared whole, ignoring case; null when there is none.
const CommandSpec* FindCommand(std::string_view name);
// The entry of an id; null for kNone and kCount.
const CommandSpec* CommandOf(CommandId id);
// Every entry of the vocabulary with its group, in id order.
std::span<const CommandSpec> AllCommands();

// One condition of If split as the parser reads it: the left operand, the operator (a run of
// "=!<>" characters) and the right operand without its spaces.
struct ConditionParts {
    std::string_view left;
    std::string_view op;
    std::string right;
};
ConditionParts SplitCondition(std::string_view condition);

}  // namespace tessaroy
