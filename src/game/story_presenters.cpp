// The presentation handlers the main game task carries out itself: the scene group through the
// composer, the sound channels, movies, the return to the title, the timed wait and the opening
// of the choices. The window commands' handlers are added by the message window's code.
#include <algorithm>
#include <string>

#include "game/game_main.h"
#include "script/command_table.h"
#include "script/script_data.h"
#include "sound/sound_channels.h"

namespace tessaroy {

namespace {

// 0 none, 1 "FADE", 2 "FADES" in argument i.
int32_t FadeMode(const CScriptData& d, int i) {
    return d.ArgIs(i, "FADE") ? 1 : d.ArgIs(i, "FADES") ? 2 : 0;
}

uint32_t Milliseconds(const CScriptData& d, int i) {
    return uint32_t(std::max(0, d.ArgValue(i)));
}

}  // namespace

void CGameMain::AddPresenters() {
    m_presenters.AddGroup(CommandGroup::kScene,
                          [this](CScriptData& d) { (void)m_composer.ExecuteCommand(d); });
    m_presenters.AddGroup(CommandGroup::kSound, [this](CScriptData& d) { SoundCommand(d); });
    m_presenters.Add(CommandId::kMoviePlay, [this](CScriptData& d) { MoviePlay(d); });
    m_presenters.Add(CommandId::kTitleReturn, [this](CScriptData& d) {
        // Marked before the story ends, so the system data saved then holds it.
        d.System().storyEnd = 1;
        EndStory(d.ArgIs(0, "MENU"));
    });
    m_presenters.Add(CommandId::kTW, [this](CScriptData& d) {
        if (!Skipping() && !d.Arg(0).empty()) SetTimedWait(Milliseconds(d, 0));
    });
    m_presenters.Add(CommandId::kSltRun, [this](CScriptData& d) {
        if (Skipping()) (void)StopSkipAndAuto();  // a choice ends the skip
        const int32_t shown = m_ctx.choices.openText ? m_ctx.choices.openText(d) : 0;
        d.State().choiceCount = uint32_t(std::max(0, shown));
        if (shown > 0) d.State().choiceMode = 1;
    });
    m_presenters.Add(CommandId::kSltMaskRun, [this](CScriptData& d) {
        if (Skipping()) (void)StopSkipAndAuto();
        const int32_t active = m_ctx.choices.openMask ? m_ctx.choices.openMask(d) : 0;
        d.State().maskChoiceCount = uint32_t(std::max(0, active));
        if (active > 0) d.State().choiceMode = 2;
    });
    m_presenters.Add(CommandId::kSltMaskSet, [this](CScriptData& d) {
        if (m_ctx.choices.loadMask) m_ctx.choices.loadMask(d, std::string(d.Arg(0)));
    });
}

void CGameMain::SoundCommand(CScriptData& d) {
    if (m_ctx.channels == nullptr) return;
    const int32_t index = ScriptSoundChannelIndex(d.Arg(0));
    if (index < 0) return;  // the parser has refused it already
    CSoundChannel& ch = (*m_ctx.channels)[index];
    const SystemData& sys = d.System();
    const int32_t group = ScriptSoundChannelGroup(index);
    const int32_t step = group == kSoundGroupMusic     ? sys.bgmVolume
                         : group == kSoundGroupEffects ? sys.seVolume
                                                       : sys.voiceVolume;
    const int32_t volume = CSoundChannel::VolumeFromStep(step);
    const std::string file(d.Arg(1));
    switch (d.Command()) {
        case CommandId::kSndLoad:
            ch.Stop();
            if (ch.Load(CSoundChannel::kStream, file) != 0)
                d.ReportError("sound \"" + file + "\" missing or unreadable; the channel is empty");
            return;
        case CommandId::kSndPlay: {
            const int32_t loop = d.ArgIs(2, "loop") ? 1 : 0;
            const int32_t fade = FadeMode(d, 4);
            ch.ApplyVolume(volume);
            if (ch.IsPlaying()) ch.Stop();
            int32_t r = 0;
            if (d.ArgIs(1, "BUF")) {
                r = ch.PlayLoaded(loop);
            } else if (ch.Load(CSoundChannel::kStream, file) == CSoundChannel::kNotFound) {
                // The channel stays silent; the script goes on.
                d.ReportError("sound \"" + file + "\" missing from its archive; not played");
                return;
            } else if (fade == 0) {
                r = ch.PlayLoaded(loop);
            } else {
                r = ch.FadeIn(CSoundChannel::kStream, file, loop, 0, Milliseconds(d, 5));
            }
            if (r != 0) d.ReportError("sound \"" + file + "\" unplayable; not played");
            if (fade == 2 && !Skipping()) StartWaitTimer(Milliseconds(d, 5));
            if (fade == 0) ch.ApplyVolume(volume);
            return;
        }
        case CommandId::kSndStop: {
            const int32_t fade = FadeMode(d, 1);
            ch.ApplyVolume(volume);
            if (fade == 0)
                ch.Stop();
            else
                (void)ch.FadeOut(0, Milliseconds(d, 2));  // nothing playing: it ends at once
            if (fade == 2 && !Skipping()) StartWaitTimer(Milliseconds(d, 2));
            if (fade == 0) ch.ApplyVolume(volume);
            return;
        }
        default:
            return;
    }
}

void CGameMain::MoviePlay(CScriptData& d) {
    if (!m_ctx.startMovie) return;
    if (m_ctx.startMovie(std::string(d.Arg(0)), m_link)) {
        m_link.SetBusy(1);
        m_composer.SetEffectRunning(0);
    }
}

}  // namespace tessaroy
