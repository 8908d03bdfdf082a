// Binding and options of the engine's sound channels.
#include "sound/sound_channels.h"

#include <cctype>
#include <string>

namespace tessaroy {

namespace {
// Turns a channel name into an index and the index into a group; the group picks the archives in
// Bind and the volume and mute entries in ApplyOptions. The script channels share one flag,
// m_lowered, which tells whether channels 0 and 1 currently have the reduced volume.
// UpdateMusicLowering acts only when that flag disagrees with what is playing, and ApplyOptions
// clears it. The two application channels keep no such state and take their volume from the step
// passed with each call.
constexpr const char* kNames[kScriptSoundChannels] = {"bgm01", "bgm02",   "se01",    "se02",
                                                      "se03",  "voice01", "voice02", "voice03"};
}  // namespace

int32_t ScriptSoundChannelIndex(std::string_view name) {
    for (int32_t i = 0; i < kScriptSoundChannels; ++i) {
        std::string_view want = kNames[i];
        if (want.size() != name.size()) continue;
        bool same = true;
        // Only the given name is folded, so the table must stay in lower case: "BGM01" gives 0.
        // The cast is needed because tolower is undefined for negative char values.
        for (size_t k = 0; k < want.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(name[k])) == want[k];
        if (same) return i;
    }
    return -1;
}

SoundGroup ScriptSoundChannelGroup(int32_t index) {
    // Expects 0 to 7. The -1 of a failed lookup would count as music, so callers test for it
    // first.
    if (index <= 1) return kSoundGroupMusic;
    if (index <= 4) return kSoundGroupEffects;
    return kSoundGroupVoice;
}

void CScriptSoundChannels::Bind(CSoundManager* device, CTaskManager* tasks,
                                const SoundArchives& archives) {
    for (int32_t i = 0; i < kScriptSoundChannels; ++i) {
        CSoundChannel& c = m_channels[i];
        c.SetDevice(device, tasks);
        switch (ScriptSoundChannelGroup(i)) {
            case kSoundGroupMusic:
                c.SetArchive(archives.music, 0);
                break;
            case kSoundGroupEffects:
                c.SetArchive(archives.effects, 0);
                break;
            case kSoundGroupVoice:
                c.SetArchive(archives.voice, 0);
                c.SetArchive(archives.voice2, 1);
                break;
        }
    }
}

void CScriptSoundChannels::ApplyOptions(const int32_t steps[3], const int32_t mutes[3]) {
    for (int32_t i = 0; i < kScriptSoundChannels; ++i) {
        SoundGroup g = ScriptSoundChannelGroup(i);
        // The group's numeric value indexes both arrays, so the enum order must stay music,
        // effects, voice.
        m_channels[i].SetMute(mutes[g]);
        m_channels[i].ApplyVolume(CSoundChannel::VolumeFromStep(steps[g]));
    }
    // The loop has just put the music back at its option volume. If a voice is still playing, the
    // next UpdateMusicLowering sees the cleared flag and lowers the music again.
    m_lowered = false;
}

void CScriptSoundChannels::UpdateMusicLowering(int32_t lowerOption, int32_t musicStep) {
    if (!lowerOption) return;
    if (!m_channels[0].IsPlaying() && !m_channels[1].IsPlaying()) return;
    bool others = false;
    for (int32_t i = 2; i < kScriptSoundChannels && !others; ++i)
        others = m_channels[i].IsPlaying();
    if (!others && m_lowered) {
        for (int32_t i = 0; i < 2; ++i)
            m_channels[i].ApplyVolume(CSoundChannel::VolumeFromStep(musicStep));
        m_lowered = false;
    } else if (others && !m_lowered) {
        // With step 5 the option volume is 5 x -70 = -350 and this gives -25 x 70 = -1750, which
        // is 1400 hundredths of a decibel lower.
        for (int32_t i = 0; i < 2; ++i) m_channels[i].ApplyVolume((-20 - musicStep) * 70);
        m_lowered = true;
    }
}

CSoundChannel* CScriptSoundChannels::Find(std::string_view name) {
    int32_t i = ScriptSoundChannelIndex(name);
    return i < 0 ? nullptr : &m_channels[i];
}

void CAppSoundChannels::Bind(CSoundManager* device, CTaskManager* tasks,
                             const SoundArchives& archives) {
    m_music.SetDevice(device, tasks);
    m_music.SetArchive(archives.music, 0);
    m_interface.SetDevice(device, tasks);
    m_interface.SetArchive(archives.effects, 0);
}

void CAppSoundChannels::PlayClick(int32_t which, int32_t effectsStep) {
    m_interface.ApplyVolume(CSoundChannel::VolumeFromStep(effectsStep));
    // Any value of which other than 2 plays the first sound.
    m_interface.Play(CSoundChannel::kStatic, which == 2 ? "se002.ogg" : "se001.ogg", 0);
}

void CAppSoundChannels::PlayMusic(const std::string& name, int32_t musicStep) {
    if (m_music.IsPlaying()) return;
    m_music.ApplyVolume(CSoundChannel::VolumeFromStep(musicStep));
    m_music.Play(CSoundChannel::kStream, name, 1);
}

void CAppSoundChannels::ApplyOptions(int32_t musicStep, int32_t musicMute, int32_t effectsStep,
                                     int32_t effectsMute) {
    m_music.SetMute(musicMute);
    m_music.ApplyVolume(CSoundChannel::VolumeFromStep(musicStep));
    m_interface.SetMute(effectsMute);
    m_interface.ApplyVolume(CSoundChannel::VolumeFromStep(effectsStep));
}

void CAppSoundChannels::StopAll() {
    m_music.Stop();
    m_interface.Stop();
}

}  // namespace tessaroy
