// Sound commands: the parser's side checks the channel name and keeps the sound records of the
// story state (what a loaded game restarts) and the voice names of the page (what the backlog
// replays); the channels themselves are played by the presentation side.
#include <string>

#include "core/sjis.h"
#include "script/command_table.h"

namespace tessaroy {

namespace {

int32_t Channel(CScriptData& d) {
    static const char* const names[kSoundChannelCount] = {"bgm01", "bgm02",   "se01",    "se02",
                                                          "se03",  "voice01", "voice02", "voice03"};
    for (int i = 0; i < kSoundChannelCount; ++i)
        if (d.ArgIs(0, names[i])) return i;
    d.ReportError("sound channel \"" + std::string(d.Arg(0)) + "\" unknown; ignored");
    return -1;
}

void FileName(CScriptData& d, SoundRecord& r, std::string_view name) {
    if (!CopyField(r.fileName, name)) d.ReportError("sound file name longer than 31 bytes; cut");
}

StepResult SndLoad(CScriptData& d) {
    int32_t ch = Channel(d);
    if (ch < 0) return StepResult::kIgnored;
    FileName(d, d.State().sounds[ch], d.Arg(1));
    return StepResult::kExecute;
}

StepResult SndPlay(CScriptData& d) {
    int32_t ch = Channel(d);
    if (ch < 0) return StepResult::kIgnored;
    if (ch >= 5) {
        MessagePage& page = d.CurrentPage();
        CopyField(page.voiceNames[ch - 5], d.Arg(1));
        if (d.SkipActive()) return StepResult::kIgnored;
    }
    SoundRecord& r = d.State().sounds[ch];
    uint32_t loop = d.ArgIs(2, "loop") ? 1 : 0;
    r.loop = loop;
    // The record tells a loaded game what to start again: only the sound now on the channel,
    // and only when it loops.
    r.pendingLoop = loop;
    if (!d.ArgIs(1, "BUF")) FileName(d, r, d.Arg(1));
    return StepResult::kSound;
}

StepResult SndStop(CScriptData& d) {
    int32_t ch = Channel(d);
    if (ch < 0) return StepResult::kIgnored;
    d.State().sounds[ch].pendingLoop = 0;
    return StepResult::kSound;
}

const CommandSpec kCommands[] = {
    {"SndLoad", CommandId::kSndLoad, SndLoad},
    {"SndPlay", CommandId::kSndPlay, SndPlay},
    {"SndStop", CommandId::kSndStop, SndStop},
};

}  // namespace

std::span<const CommandSpec> SoundCommands() {
    return kCommands;
}

}  // namespace tessaroy
