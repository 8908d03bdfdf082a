// The argument kinds of every command of the script vocabulary. A test keeps this list and the
// engine's command table in step.
#include "command_signatures.h"

#include <algorithm>

#include "core/sjis.h"

using namespace tessaroy;

namespace {

using K = ArgKind;

// Holds the argument rules as data: one table for commands, and two smaller lists for the names
// that can follow UpDate and Effect. A command is found by name, and its kinds then apply to its
// arguments by position. Where the kind is kTransition or kEffect, the rest of the command is
// described by an entry of Transitions or Effects instead. The lists are built on first use and
// never change afterwards, so pointers and spans into them stay good while the program runs.
const std::vector<CommandSignature>& Table() {
    // Each row gives the name, the count of arguments that must be present, and the kinds in
    // order. When there are more kinds than the count, the rest are optional: SndPlay needs a
    // channel and a sound, and its other four may be missing. ChrSetXY likewise needs three of its
    // four. UpDate requires none, yet still has a kind for what may follow. Rows with kAnything
    // have no kinds, as their arguments are not described. A new row must keep its count no larger
    // than its kinds.
    static const std::vector<CommandSignature> table = {
        // Flow
        {"If", 2, {K::kLabel, K::kCondition}},
        {"Jump", 1, {K::kLabel, K::kScript}},
        {"JumpR", 1, {K::kLabel, K::kScript}},
        {"Return", 0, {}},
        {"JumpClear", 0, {}},
        // Variables
        {"Mov", 2, {K::kVariable, K::kNumber}},
        {"Add", 2, {K::kVariable, K::kNumber}},
        {"Sub", 2, {K::kVariable, K::kNumber}},
        {"Mul", 2, {K::kVariable, K::kNumber}},
        {"Div", 2, {K::kVariable, K::kNumber}},
        {"Mod", 2, {K::kVariable, K::kNumber}},
        {"Inc", 1, {K::kVariable}},
        {"Dec", 1, {K::kVariable}},
        {"Rnd", 3, {K::kVariable, K::kNumber, K::kNumber}},
        // Scene
        {"BgSet", 1, {K::kPicture}},
        {"ChrSet", 2, {K::kCharacter, K::kPicture}},
        {"BgSetColor", 3, {K::kNumber, K::kNumber, K::kNumber}},
        {"BgSetXY", 2, {K::kNumber, K::kNumber}},
        {"ChrSetXY", 3, {K::kCharacter, K::kNumber, K::kNumber, K::kAny}},
        {"BgSetRate", 1, {K::kRate}},
        {"ChrSetPry", 5, {K::kNumber, K::kNumber, K::kNumber, K::kNumber, K::kNumber}},
        {"ChrDel", 1, {K::kCharacterAll}},
        {"ChrSetEx", 4, {K::kCharacter, K::kText, K::kText, K::kText}},
        {"UpDate", 0, {K::kTransition}},
        {"Effect", 1, {K::kEffect}},
        {"WeatherMask", 1, {K::kPictureOff}},
        {"Rain", 1, {K::kAny}},
        {"Snow", 1, {K::kAny, K::kAny}},
        {"Leaf", 1, {K::kAny, K::kAny, K::kAny}},
        {"RainPow", 1, {K::kNumber}},
        {"RainSpeed", 1, {K::kNumber}},
        {"SnowPow", 1, {K::kNumber}},
        {"SnowSpeed", 1, {K::kNumber}},
        {"LeafPow", 1, {K::kNumber}},
        {"CameraPosition", 3, {K::kNumber, K::kNumber, K::kNumber}},
        {"CameraDirection", 3, {K::kNumber, K::kNumber, K::kNumber}},
        {"WindDirection", 3, {K::kNumber, K::kNumber, K::kNumber}},
        {"QuilmEffect", 1, {K::kAny, K::kAny}},
        {"Reversal", 1, {K::kAny}},
        // Window and text
        {"WinFrame", 1, {K::kAny}},
        {"WinClear", 0, {}},
        {"WinPos", 2, {K::kNumberDef, K::kNumberDef}},
        {"WinFontColor", 3, {K::kNumber, K::kNumber, K::kNumber}},
        {"/WinFontColor", 0, {}},
        {"WinFontSize", 2, {K::kNumber, K::kNumber}},
        {"WinCurrent", 1, {K::kWindow}},
        {"WinNumber", 1, {K::kNumber, K::kAny, K::kAny}},
        {"WinRubi", 2, {K::kText, K::kText}},
        {"WinSetPry", 3, {K::kNumber, K::kNumber, K::kNumber}},
        {"WinMode", 1, {K::kAny}},
        {"WinSetDsp", 1, {K::kAny}},
        {"MesPos", 2, {K::kNumberDef, K::kNumberDef}},
        {"WinImage", 1, {K::kPicture}},
        {"CR", 0, {}},
        {"KW", 0, {}},
        {"TW", 1, {K::kNumber}},
        {"SceneSet", 1, {K::kAny}},
        // Choices
        {"SltAdd", 3, {K::kChoice, K::kLabel, K::kText}},
        {"SltDel", 1, {K::kChoiceAll}},
        {"SltRun", 0, {}},
        {"SltMaskAdd", 5, {K::kMask, K::kLabel, K::kNumber, K::kNumber, K::kNumber}},
        {"SltMaskDel", 1, {K::kMaskAll}},
        {"SltMaskRun", 0, {}},
        {"SltMaskSet", 1, {K::kPicture}},
        // Sound
        {"SndLoad", 2, {K::kChannel, K::kSound}},
        {"SndPlay", 2, {K::kChannel, K::kSound, K::kLoop, K::kAny, K::kFade, K::kNumber}},
        {"SndStop", 1, {K::kChannel, K::kFade, K::kNumber}},
        // Movies and the system
        {"MoviePlay", 1, {K::kMovie}},
        {"TitleReturn", 0, {K::kAny}},
        {"WaitIcon", 1, {K::kAny}},
        {"SysLock", 1, {K::kAny}},
        {"SyncStart", 0, {}},
        {"SyncEnd", 1, {K::kVariable}},
        {"SystemIcon", 1, {K::kAny}},
        {"Day", 1, {K::kAny}},
        {"DayDsp", 1, {K::kAny}},
        // Accepted and doing nothing: any arguments.
        {"BgSetARGB", kAnything, {}},
        {"ChrSetARGB", kAnything, {}},
        {"ChrSetParts", kAnything, {}},
        {"ChrMove", kAnything, {}},
        {"WorldSize", kAnything, {}},
        {"Face", kAnything, {}},
        {"ObjSetBg", kAnything, {}},
        {"ObjSet", kAnything, {}},
        {"ObjSetPos", kAnything, {}},
        {"ObjSetARGB", kAnything, {}},
        {"ObjDel", kAnything, {}},
        {"ObjCopy", kAnything, {}},
        {"ObjMove", kAnything, {}},
        {"ObjPry", kAnything, {}},
        {"ObjSetCol", kAnything, {}},
        {"RenderTarget", kAnything, {}},
        {"RenderInit", kAnything, {}},
        {"RenderCopy", kAnything, {}},
        {"RenderFlip", kAnything, {}},
        {"RenderUpdate", kAnything, {}},
        {"RenderSet", kAnything, {}},
        {"CursorSet", kAnything, {}},
    };
    // Returned by reference, so that callers share the one table; a copy would leave FindSignature
    // handing out pointers into a temporary.
    return table;
}

}  // namespace

// Compares without regard to ASCII case, though names are otherwise matched whole: the slash in
// "/WinFontColor" is part of the name and keeps it apart from "WinFontColor". The result points
// into the shared table and must not be freed.
const CommandSignature* FindSignature(std::string_view canonicalName) {
    // A plain scan from the top, so if a name were listed twice the first row would win and the
    // second would have no effect.
    for (const CommandSignature& s : Table())
        if (AsciiEqualNoCase(s.name, canonicalName)) return &s;
    // Null means the name has no row at all, which differs from a row with kAnything: that one is
    // a known command.
    return nullptr;
}

// Gives the rows in table order, the kAnything ones included, for callers that walk the whole
// vocabulary.
std::span<const CommandSignature> Signatures() {
    return Table();
}

// The kinds listed are those after the name, so the name itself is not counted. In "Cross" the
// single number is the first argument after it.
std::span<const NamedForm> Transitions() {
    // The position of a picture differs between forms: it comes first in AlphaC but second, after
    // a number, in ImageCross and Pattern. Unlike a command row, a form has no count of required
    // arguments.
    static const std::vector<NamedForm> forms = {
        {"Normal", {}},
        {"Cross", {K::kNumber}},
        {"Cross2", {K::kNumber}},
        {"Waip", {K::kAny, K::kNumber}},
        {"Blind", {K::kAny, K::kNumber}},
        {"Circle", {K::kAny, K::kNumber}},
        {"Zoom", {K::kNumber, K::kNumber, K::kNumber}},
        {"ZoomR", {K::kNumber, K::kNumber, K::kNumber}},
        {"Raster", {K::kNumber}},
        {"Whirl", {K::kNumber}},
        {"AlphaC", {K::kPicture, K::kNumber, K::kNumber, K::kAny, K::kNumber}},
        {"Water", {K::kNumber}},
        {"NoiseC", {K::kNumber}},
        {"Scroll", {K::kNumber, K::kNumber, K::kNumber, K::kNumber, K::kNumber}},
        {"ImageCross", {K::kNumber, K::kPicture}},
        {"ImageCross2", {K::kNumber, K::kPicture, K::kAny}},
        {"Pattern", {K::kNumber, K::kPicture, K::kNumber, K::kNumber, K::kNumber}},
    };
    return forms;
}

// Kept apart from the transitions because a name can be in both with different arguments: "Water"
// takes one number as a transition and two as an effect.
std::span<const NamedForm> Effects() {
    // Blur2 takes the first three kinds of Blur and leaves out the last two numbers, so the two
    // forms cannot share a row.
    static const std::vector<NamedForm> forms = {
        {"Water", {K::kNumber, K::kNumber}},
        {"Rotate", {K::kAny, K::kNumber}},
        {"Shake", {K::kAny, K::kNumber}},
        {"Blur", {K::kAny, K::kNumber, K::kNumber, K::kNumber, K::kNumber}},
        {"Blur2", {K::kAny, K::kNumber, K::kNumber}},
    };
    return forms;
}
