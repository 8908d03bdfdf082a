// The command vocabulary: each group of commands (flow, variables, scene, windows, choices,
// sound, system) lists its names with the handler that carries out the command's effect on
// the story state and answers its StepResult.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "script/script_data.h"

using CommandHandler = StepResult (*)(CScriptData& data);

struct CommandSpec {
    const char* name;  // as the vocabulary writes it
    CommandHandler handler;
};

std::span<const CommandSpec> FlowCommands();
std::span<const CommandSpec> VariableCommands();
std::span<const CommandSpec> SceneCommands();
std::span<const CommandSpec> WindowCommands();
std::span<const CommandSpec> ChoiceCommands();
std::span<const CommandSpec> SoundCommands();
std::span<const CommandSpec> SystemCommands();

// The command with this name compared whole, ignoring case; null when there is none.
const CommandSpec* FindCommand(std::string_view name);

// One condition of If split as the parser reads it: the left operand, the operator (a run of
// "=!<>" characters) and the right operand without its spaces.
struct ConditionParts {
    std::string_view left;
    std::string_view op;
    std::string right;
};
ConditionParts SplitCondition(std::string_view condition);
