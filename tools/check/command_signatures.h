// What each script command expects of its arguments, as the checker tests them: numbers,
// variables, labels, files of an archive, keywords, indices in range.
#pragma once

#include <span>
#include <string_view>
#include <vector>

enum class ArgKind {
    kAny,           // anything, also nothing ("ON" or other, texts, ignored arguments)
    kText,          // text that must be there
    kNumber,        // a number or a declared variable
    kNumberDef,     // a number, a variable or "def"
    kRate,          // a number, a variable or "Def"
    kVariable,      // a declared variable
    kLabel,         // a label of this script, or of the script the next kScript argument names
    kScript,        // a script of the script archive (may be empty)
    kPicture,       // a picture of the picture archive
    kPictureOff,    // a picture or "OFF"
    kChannel,       // one of the eight sound channels
    kSound,         // a sound of the channel's archive, or "BUF"
    kLoop,          // empty or "loop"
    kFade,          // empty, "FADE" or "FADES" (a fade time follows)
    kCharacter,     // 0..4
    kCharacterAll,  // 0..4 or "ALL"
    kWindow,        // 0..2
    kChoice,        // 0..4
    kChoiceAll,     // 0..4 or "all"
    kMask,          // 0..15
    kMaskAll,       // 0..15 or "all"
    kMovie,         // a file of the game's Movie folder
    kTransition,    // a transition name and its arguments (the rest of the command)
    kEffect,        // an effect name and its arguments (the rest of the command)
    kCondition,     // the conditions and connectors of If (the rest of the command)
};

// The required count of a command that takes any arguments and does nothing with them.
constexpr int kAnything = -1;

struct CommandSignature {
    std::string_view name;  // as the command table writes it
    int required;           // arguments that must be given, or kAnything
    std::vector<ArgKind> args;
};

// The signature of a command by its table name, or null.
const CommandSignature* FindSignature(std::string_view canonicalName);
std::span<const CommandSignature> Signatures();

// Transitions of UpDate and effects of Effect: the name and what follows it.
struct NamedForm {
    std::string_view name;
    std::vector<ArgKind> args;
};
std::span<const NamedForm> Transitions();
std::span<const NamedForm> Effects();
