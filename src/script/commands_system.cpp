// Movie and system commands: story switches, the day text and the sync timer. A movie is
// named by a plain file name of the "Movie\" folder; anything that could reach outside it is
// refused.
#include <string>

#include "core/sjis.h"
#include "platform/clock.h"
#include "script/command_table.h"

namespace tessaroy {

namespace {

// Whatever does not match "ON" counts as off, without a message.
bool On(const CScriptData& d) {
    return d.ArgIs(0, "ON");
}

StepResult MoviePlay(CScriptData& d) {
    std::string_view name = d.Arg(0);
    // Two dots are refused anywhere in the name, so "a..b" fails as well.
    bool plain = !name.empty() && name.find("..") == std::string_view::npos;
    const char* p = name.data();
    const char* end = p + name.size();
    // Walks by whole Shift-JIS characters because the second byte of a two-byte one can equal a
    // backslash, as in 0x83 0x5C. Testing single bytes would refuse such names, so only one-byte
    // characters are compared.
    while (plain && p < end) {
        size_t n = SjisCharLen(p, end);
        if (n == 1 && (*p == '\\' || *p == '/' || *p == ':')) plain = false;
        p += n;
    }
    if (!plain) {
        d.ReportError("movie \"" + std::string(name) + "\" is not a plain file name; ignored");
        return StepResult::kIgnored;
    }
    // Only the name is checked here; the playing is left to the presentation side.
    return StepResult::kFrame;
}

StepResult WaitIcon(CScriptData& d) {
    d.State().waitIcon = On(d) ? 1 : 0;
    return StepResult::kExecute;
}

// Only kept, and saved with the game.
StepResult SystemIcon(CScriptData& d) {
    d.State().weather.systemIcon = On(d) ? 1 : 0;
    return StepResult::kExecute;
}

StepResult SysLock(CScriptData& d) {
    d.State().sysLock = On(d) ? 1 : 0;
    return StepResult::kExecute;
}

StepResult SyncStart(CScriptData& d) {
    d.State().syncStart = GetTime();
    return StepResult::kExecute;
}

StepResult SyncEnd(CScriptData& d) {
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 0x20.
    // The start is not reset, so several SyncEnd commands can measure from one SyncStart.
    uint32_t elapsed = GetTime() - d.State().syncStart;
    // An undeclared variable loses the time, but the script goes on as usual.
    if (!d.Vars().SetVar(d.Arg(0), static_cast<int32_t>(elapsed)))
        d.ReportError("variable \"" + std::string(d.Arg(0)) + "\" is not declared in num.csv");
    return StepResult::kExecute;
}

// Sets the text only; DayDsp switches its display separately, so either may come first.
StepResult Day(CScriptData& d) {
    if (!CopyField(d.State().dayText, d.Arg(0)))
        d.ReportError("day text longer than 31 bytes; cut");
    return StepResult::kExecute;
}

StepResult DayDsp(CScriptData& d) {
    d.State().dayDisplay = On(d) ? 1 : 0;
    return StepResult::kExecute;
}

template <StepResult R>
StepResult Answer(CScriptData&) {
    return R;
}

// MoviePlay and TitleReturn name no presentation and so are kShown. The kParsed entries are
// finished once their handler has changed the state.
const CommandSpec kCommands[] = {
    {"MoviePlay", CommandId::kMoviePlay, MoviePlay},
    {"CursorSet", CommandId::kCursorSet, Answer<StepResult::kExecute>, Presentation::kAccepted},
    {"SystemIcon", CommandId::kSystemIcon, SystemIcon, Presentation::kParsed},
    {"TitleReturn", CommandId::kTitleReturn, Answer<StepResult::kFrame>},
    {"WaitIcon", CommandId::kWaitIcon, WaitIcon, Presentation::kParsed},
    {"SysLock", CommandId::kSysLock, SysLock, Presentation::kParsed},
    {"SyncStart", CommandId::kSyncStart, SyncStart, Presentation::kParsed},
    {"SyncEnd", CommandId::kSyncEnd, SyncEnd, Presentation::kParsed},
    {"Day", CommandId::kDay, Day, Presentation::kParsed},
    {"DayDsp", CommandId::kDayDsp, DayDsp, Presentation::kParsed},
};

}  // namespace

std::span<const CommandSpec> SystemCommands() {
    return kCommands;
}

}  // namespace tessaroy
