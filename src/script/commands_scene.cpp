// Scene commands: picture layers, transitions, effects and weather. Their work is done on the
// presentation side; here each answers its step result, and a character number outside 0..4
// is refused before it can index a layer.
#include <string>

#include "script/command_table.h"

namespace {

template <StepResult R>
StepResult Answer(CScriptData&) {
    return R;
}

// The command's character argument must name one of the five character layers.
template <StepResult R, bool AllowAll = false>
StepResult Character(CScriptData& d) {
    if (AllowAll && d.ArgIs(0, "ALL")) return R;
    int32_t n = d.ArgValue(0);
    if (n < 0 || n >= kCharacterCount) {
        d.ReportError("character number " + std::to_string(n) + " outside 0..4; ignored");
        return StepResult::kIgnored;
    }
    return R;
}

constexpr StepResult k1 = StepResult::kExecute;
constexpr StepResult k11 = StepResult::kLayers;
constexpr StepResult k12 = StepResult::kFrame;

const CommandSpec kCommands[] = {
    {"BgSet", Answer<k11>},
    {"ChrSet", Character<k11>},
    {"BgSetColor", Answer<k11>},
    {"BgSetXY", Answer<k11>},
    {"ChrSetXY", Character<k1>},
    {"BgSetRate", Answer<k11>},
    {"ChrSetPry", Answer<k11>},
    {"ChrDel", Character<k11, true>},
    {"ChrSetEx", Character<k1>},
    {"BgSetARGB", Answer<k11>},
    {"ChrSetARGB", Answer<k11>},
    {"ChrSetParts", Answer<k11>},
    {"ChrMove", Answer<k11>},
    {"UpDate", Answer<k12>},
    {"Effect", Answer<k1>},
    {"WeatherMask", Answer<k1>},
    {"Rain", Answer<k12>},
    {"Snow", Answer<k12>},
    {"Leaf", Answer<k12>},
    {"RainPow", Answer<k1>},
    {"RainSpeed", Answer<k1>},
    {"SnowPow", Answer<k1>},
    {"SnowSpeed", Answer<k1>},
    {"LeafPow", Answer<k1>},
    {"CameraPosition", Answer<k1>},
    {"CameraDirection", Answer<k1>},
    {"WindDirection", Answer<k1>},
    {"WorldSize", Answer<k1>},
    {"QuilmEffect", Answer<k12>},
    {"Reversal", Answer<k12>},
    {"Face", Answer<k1>},
    {"ObjSetBg", Answer<k1>},
    {"ObjSet", Answer<k1>},
    {"ObjSetPos", Answer<k1>},
    {"ObjSetARGB", Answer<k1>},
    {"ObjDel", Answer<k1>},
    {"ObjCopy", Answer<k1>},
    {"ObjMove", Answer<k1>},
    {"ObjPry", Answer<k1>},
    {"ObjSetCol", Answer<k1>},
    {"RenderTarget", Answer<k1>},
    {"RenderInit", Answer<k1>},
    {"RenderCopy", Answer<k1>},
    {"RenderFlip", Answer<k1>},
    {"RenderUpdate", Answer<StepResult::kRenderUpdate>},
    {"RenderSet", Answer<StepResult::kRenderSet>},
};

}  // namespace

std::span<const CommandSpec> SceneCommands() {
    return kCommands;
}
