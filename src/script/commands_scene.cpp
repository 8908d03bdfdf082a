// Scene commands: picture layers, transitions, effects and weather. Their work is done on the
// presentation side; here each answers its step result, and a character number outside 0..4
// is refused before it can index a layer.
#include <string>

#include "script/command_table.h"

namespace tessaroy {

namespace {

// The result is a template argument because a table entry holds a plain function pointer with no
// room for data. Each result used gets its own function, which changes nothing in the story state.
template <StepResult R>
StepResult Answer(CScriptData&) {
    return R;
}

// The command's character argument must name one of the five character layers.
template <StepResult R, bool AllowAll = false>
StepResult Character(CScriptData& d) {
    // "ALL" is compared before the argument is read as a number. Only ChrDel turns this on; for
    // the other commands that use this handler, the word goes through the number check like any
    // argument.
    if (AllowAll && d.ArgIs(0, "ALL")) return R;
    int32_t n = d.ArgValue(0);
    // Both ends are tested because the argument is signed: 4 passes, while -1 and 5 are reported
    // and answered with kIgnored instead of R.
    if (n < 0 || n >= kCharacterCount) {
        d.ReportError("character number " + std::to_string(n) + " outside 0..4; ignored");
        return StepResult::kIgnored;
    }
    return R;
}

// These three short names only keep the table below narrow.
constexpr StepResult k1 = StepResult::kExecute;
// Not every command on a picture layer answers this: ChrSetXY and ChrSetEx answer kExecute.
constexpr StepResult k11 = StepResult::kLayers;
// Rain, Snow and Leaf answer this, while the commands that set their power or speed answer
// kExecute.
constexpr StepResult k12 = StepResult::kFrame;

// A kAccepted entry has no effect on the presentation side, yet its handler still runs and its
// result still reaches the caller, so BgSetARGB answers kLayers just as BgSet does. Entries
// without a fourth value are kShown, and AddGroup gives handlers to those alone. The order of
// lines is free, since the command table sorts by id, but an id or a name must not occur twice:
// the lookup by id would keep the later entry and the lookup by name the earlier one.
const CommandSpec kCommands[] = {
    {"BgSet", CommandId::kBgSet, Answer<k11>},
    {"ChrSet", CommandId::kChrSet, Character<k11>},
    {"BgSetColor", CommandId::kBgSetColor, Answer<k11>},
    {"BgSetXY", CommandId::kBgSetXY, Answer<k11>},
    {"ChrSetXY", CommandId::kChrSetXY, Character<k1>},
    {"BgSetRate", CommandId::kBgSetRate, Answer<k11>},
    {"ChrSetPry", CommandId::kChrSetPry, Answer<k11>},
    {"ChrDel", CommandId::kChrDel, Character<k11, true>},
    {"ChrSetEx", CommandId::kChrSetEx, Character<k1>},
    {"BgSetARGB", CommandId::kBgSetARGB, Answer<k11>, Presentation::kAccepted},
    {"ChrSetARGB", CommandId::kChrSetARGB, Answer<k11>, Presentation::kAccepted},
    {"ChrSetParts", CommandId::kChrSetParts, Answer<k11>, Presentation::kAccepted},
    {"ChrMove", CommandId::kChrMove, Answer<k11>, Presentation::kAccepted},
    {"UpDate", CommandId::kUpDate, Answer<k12>},
    {"Effect", CommandId::kEffect, Answer<k1>},
    {"WeatherMask", CommandId::kWeatherMask, Answer<k1>},
    {"Rain", CommandId::kRain, Answer<k12>},
    {"Snow", CommandId::kSnow, Answer<k12>},
    {"Leaf", CommandId::kLeaf, Answer<k12>},
    {"RainPow", CommandId::kRainPow, Answer<k1>},
    {"RainSpeed", CommandId::kRainSpeed, Answer<k1>},
    {"SnowPow", CommandId::kSnowPow, Answer<k1>},
    {"SnowSpeed", CommandId::kSnowSpeed, Answer<k1>},
    {"LeafPow", CommandId::kLeafPow, Answer<k1>},
    {"CameraPosition", CommandId::kCameraPosition, Answer<k1>},
    {"CameraDirection", CommandId::kCameraDirection, Answer<k1>},
    {"WindDirection", CommandId::kWindDirection, Answer<k1>},
    {"WorldSize", CommandId::kWorldSize, Answer<k1>, Presentation::kAccepted},
    {"QuilmEffect", CommandId::kQuilmEffect, Answer<k12>},
    {"Reversal", CommandId::kReversal, Answer<k12>},
    {"Face", CommandId::kFace, Answer<k1>, Presentation::kAccepted},
    {"ObjSetBg", CommandId::kObjSetBg, Answer<k1>, Presentation::kAccepted},
    {"ObjSet", CommandId::kObjSet, Answer<k1>, Presentation::kAccepted},
    {"ObjSetPos", CommandId::kObjSetPos, Answer<k1>, Presentation::kAccepted},
    {"ObjSetARGB", CommandId::kObjSetARGB, Answer<k1>, Presentation::kAccepted},
    {"ObjDel", CommandId::kObjDel, Answer<k1>, Presentation::kAccepted},
    {"ObjCopy", CommandId::kObjCopy, Answer<k1>, Presentation::kAccepted},
    {"ObjMove", CommandId::kObjMove, Answer<k1>, Presentation::kAccepted},
    {"ObjPry", CommandId::kObjPry, Answer<k1>, Presentation::kAccepted},
    {"ObjSetCol", CommandId::kObjSetCol, Answer<k1>, Presentation::kAccepted},
    {"RenderTarget", CommandId::kRenderTarget, Answer<k1>, Presentation::kAccepted},
    {"RenderInit", CommandId::kRenderInit, Answer<k1>, Presentation::kAccepted},
    {"RenderCopy", CommandId::kRenderCopy, Answer<k1>, Presentation::kAccepted},
    {"RenderFlip", CommandId::kRenderFlip, Answer<k1>, Presentation::kAccepted},
    {"RenderUpdate", CommandId::kRenderUpdate, Answer<StepResult::kRenderUpdate>,
     Presentation::kAccepted},
    {"RenderSet", CommandId::kRenderSet, Answer<StepResult::kRenderSet>, Presentation::kAccepted},
};

}  // namespace

// The entries still carry the default group kFlow here; the command table copies them and sets
// kScene in its copies. The array is static, so the span stays valid for the whole run.
std::span<const CommandSpec> SceneCommands() {
    return kCommands;
}

}  // namespace tessaroy
