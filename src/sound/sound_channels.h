// The engine's sound channels and how they are bound at start-up: the two of the application
// (title and gallery music; interface clicks) and the eight that scripts name ("bgm01" ...
// "voice03"), with the per-group volume and mute options and the lowering of the music while
// an effect or a voice plays.
#pragma once

#include <cstdint>
#include <string_view>

#include "sound/sound_channel.h"

namespace tessaroy {

class CArchive;
class CSoundManager;
class CTaskManager;

struct SoundArchives {
    CArchive* music = nullptr;
    CArchive* effects = nullptr;
    CArchive* voice = nullptr;
    CArchive* voice2 = nullptr;
};

enum SoundGroup : int32_t { kSoundGroupMusic = 0, kSoundGroupEffects = 1, kSoundGroupVoice = 2 };

constexpr int32_t kScriptSoundChannels = 8;

// 0..7 for "bgm01", "bgm02", "se01".."se03", "voice01".."voice03" (any case); -1 otherwise.
int32_t ScriptSoundChannelIndex(std::string_view name);
// The option group of a script channel: 0-1 music, 2-4 effects, 5-7 voice.
SoundGroup ScriptSoundChannelGroup(int32_t index);

class CScriptSoundChannels {
public:
    // Channels 0 and 1 read the music archive; 2, 3 and 4 the effect archive; 5, 6 and 7 the
    // voice archive first and the second voice archive after it.
    void Bind(CSoundManager* device, CTaskManager* tasks, const SoundArchives& archives);

    // Per group (music, effects, voice): volume step x -70 and the mute switch.
    void ApplyOptions(const int32_t steps[3], const int32_t mutes[3]);

    // Once a frame while the story runs. With the option on and music playing, the music goes
    // 14 dB below its option volume while any effect or voice plays, and back after.
    void UpdateMusicLowering(int32_t lowerOption, int32_t musicStep);
    bool MusicLowered() const { return m_lowered; }

    CSoundChannel& operator[](int32_t i) { return m_channels[i]; }
    CSoundChannel* Find(std::string_view name);

private:
    CSoundChannel m_channels[kScriptSoundChannels];
    bool m_lowered = false;
};

class CAppSoundChannels {
public:
    // The music channel reads the music archive, the interface channel the effect archive.
    void Bind(CSoundManager* device, CTaskManager* tasks, const SoundArchives& archives);

    // The click sounds, as static buffers at the effects volume, not looping.
    void PlayClick(int32_t which, int32_t effectsStep);
    // Looping stream at the music volume; left alone when the music channel already plays.
    void PlayMusic(const std::string& name, int32_t musicStep);
    void StopMusic() { m_music.Stop(); }
    void ApplyOptions(int32_t musicStep, int32_t musicMute, int32_t effectsStep,
                      int32_t effectsMute);
    void StopAll();

    CSoundChannel& Music() { return m_music; }
    CSoundChannel& Interface() { return m_interface; }

private:
    CSoundChannel m_music;
    CSoundChannel m_interface;
};

}  // namespace tessaroy
