// Static and stream sound buffers.
#include "sound/sound_buffer.h"

#include <cstring>
#include <vector>

#include "core/error_log.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "sound/acm.h"
#include "sound/riff_reader.h"
#include "sound/sound_manager.h"

namespace tessaroy {

namespace {
constexpr uint32_t kStaticFlags =
    kAudioCapsGlobalFocus | kAudioCapsCtrlVolume | kAudioCapsCtrlPan | kAudioCapsCtrlFrequency;
constexpr uint32_t kStaticFallbackFlags = kAudioCapsGlobalFocus | kAudioCapsCtrlVolume;
constexpr uint32_t kStreamFlags = kAudioCapsGetCurrentPosition2 | kAudioCapsGlobalFocus |
                                  kAudioCapsCtrlPositionNotify | kAudioCapsCtrlVolume |
                                  kAudioCapsCtrlPan | kAudioCapsCtrlFrequency;
constexpr uint32_t kStreamFallbackFlags = kAudioCapsGetCurrentPosition2 | kAudioCapsGlobalFocus |
                                          kAudioCapsCtrlPositionNotify | kAudioCapsCtrlVolume;
// A lost buffer is asked this many times to come back before it is given up.
constexpr int kRestoreTries = 50;
}  // namespace

CSoundBuffer::CSoundBuffer() = default;

CSoundBuffer::~CSoundBuffer() {
    Release();
    // Release has killed the refill; a callback cannot run from here on.
}

// The exchange hands the pointer to one caller, so two threads that come here together cannot both
// unregister.
void CSoundBuffer::UnregisterFromManager() {
    if (CSoundManager* manager = m_manager.exchange(nullptr)) manager->Unregister(this);
}

int32_t CSoundBuffer::CreateDeviceBuffer(AudioMixer* device, const WaveFormat& format,
                                         uint32_t size, uint32_t flags, uint32_t fallbackFlags) {
    if (!device) return kAudioErrInvalidParam;
    int32_t hr = device->CreateBuffer(format, size, flags, &m_dsb);
    if (hr != kAudioOk) hr = device->CreateBuffer(format, size, fallbackFlags, &m_dsb);
    return hr;
}

// Gives one pointer to the whole buffer, since a lock of everything from offset 0 does not wrap
// and needs no second part. A lost buffer gets one Restore and one more try. The caller must have
// m_dsb set.
int32_t CSoundBuffer::LockAll(uint8_t** part, uint32_t* size) {
    int32_t hr = m_dsb->Lock(0, 0, part, size, nullptr, nullptr, kAudioLockEntireBuffer);
    if (hr == kAudioErrBufferLost) {
        m_dsb->Restore();
        hr = m_dsb->Lock(0, 0, part, size, nullptr, nullptr, kAudioLockEntireBuffer);
    }
    return hr;
}

int32_t CSoundBuffer::CreateStaticSoundBuffer(AudioMixer* device, const uint8_t* data,
                                              uint32_t size) {
    UnregisterFromManager();
    uint32_t kill;
    int32_t r;
    {
        Lock lock(m_lock);
        // ReleaseLocked detaches the old refill timer but cannot wait for it here: a refill in
        // progress may itself be waiting for m_lock. The id is therefore carried out of the block
        // and killed after the lock is gone.
        kill = ReleaseLocked();
        r = CreateStaticLocked(device, data, size);
    }
    KillTimer(kill);
    return r;
}

// Turns the input into plain PCM by one of four routes (MP3, Ogg Vorbis, compressed WAVE, PCM
// WAVE), then copies it into a new mixer buffer. Runs under m_lock after ReleaseLocked; size and
// kind are set at the end, so a failure leaves the object empty.
int32_t CSoundBuffer::CreateStaticLocked(AudioMixer* device, const uint8_t* data, uint32_t size) {
    RiffWave wave;
    int32_t riff = ParseRiffWave(data, size, &wave);
    if (riff == kRiffOpenFailed) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : mmioOpenの失敗");
        return kOpenFailed;
    }
    std::vector<uint8_t> pcm;
    WaveFormat format;
    if (riff == kRiffNotWave) {
        CAcm acm;
        int32_t mp3 = acm.OpenMp3(data, size);
        if (mp3 == CAcm::kOk) {
            format = acm.OutputFormat();
            if (acm.ConvertAll(&pcm) != CAcm::kConverted) {
                ErrorLog().Printf("CSoundBuffer::Acmでの変換に失敗");
                return kConvertFailed;
            }
        } else if (m_ogg.OpenInPlace(data, size) == COggVorbis::kOpenOk) {
            // The bytes are the caller's: decode everything now and let go of them.
            format = m_ogg.Format();
            bool ok = m_ogg.DecodeAll(&pcm, static_cast<uint64_t>(format.avgBytesPerSec) * 600);
            if (!ok) {
                m_ogg.Close();
                ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : Oggのデコードに失敗");
                return kConvertFailed;
            }
            m_ogg.Close();
        } else {
            ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : Waveファイルでない");
            return mp3;
        }
    } else if (riff == kRiffNoFmt) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : fmtチャンクが指定できない");
        return kNoFmtChunk;
    } else if (riff == kRiffNoData) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : データチャンクなさげ");
        return kNoDataChunk;
    } else if (wave.format.formatTag != kWaveFormatPcm) {
        CAcm acm;
        if (acm.OpenStream(wave.format, wave.data, wave.dataSize) != CAcm::kOk) {
            ErrorLog().Printf("CSoundBuffer::非対応のWAVE FORMAT");
            return kUnsupportedFormat;
        }
        format = acm.OutputFormat();
        if (acm.ConvertAll(&pcm) != CAcm::kConverted) {
            ErrorLog().Printf("CSoundBuffer::Acmでの変換に失敗");
            return kConvertFailed;
        }
    } else {
        format = wave.format;
        format.extra.clear();
        pcm.assign(wave.data, wave.data + wave.dataSize);
    }
    // Drops a partial block at the end: 4098 bytes with a block of 4 become 4096. A zero
    // blockAlign skips this, as it would divide by zero.
    if (format.blockAlign) pcm.resize(pcm.size() / format.blockAlign * format.blockAlign);

    if (CreateDeviceBuffer(device, format, static_cast<uint32_t>(pcm.size()), kStaticFlags,
                           kStaticFallbackFlags) != kAudioOk) {
        ErrorLog().Printf("CSoundBuffer::CreateStatocSoundBufferのCreateSoundBuffer()で失敗");
        return kCreateFailed;
    }
    uint8_t* part = nullptr;
    uint32_t partSize = 0;
    if (LockAll(&part, &partSize) != kAudioOk) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBufferのLock()に失敗");
        m_dsb.reset();
        return kLockFailed;
    }
    std::memcpy(part, pcm.data(), std::min<size_t>(partSize, pcm.size()));
    if (m_dsb->Unlock(part, partSize, nullptr, 0) != kAudioOk) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBufferのUnlock()に失敗");
        m_dsb.reset();
        return kUnlockFailed;
    }
    m_size = m_dsb->Size();
    m_kind = kStatic;
    m_device = device;
    return kCreated;
}

int32_t CSoundBuffer::CreateStaticFromFile(AudioMixer* device, const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticFromFile %s が読めない", path.c_str());
        return kOpenFailed;
    }
    int32_t r =
        CreateStaticSoundBuffer(device, bytes->data(), static_cast<uint32_t>(bytes->size()));
    if (r == kCreated) {
        Lock lock(m_lock);
        // Set after creation, because ReleaseLocked clears m_path on the way. Restore rebuilds
        // from this path, so a sound made from memory has none to go back to.
        m_path = path;
    }
    return r;
}

// Opens a reader, Ogg Vorbis first and then the chunked one, makes the ring and fills it before
// playback. After the first failure r is no longer kCreated, so the later steps are skipped and
// the last branch drops the buffer and closes both readers.
int32_t CSoundBuffer::CreateStreamSoundBuffer(AudioMixer* device, const uint8_t* data,
                                              uint32_t size) {
    UnregisterFromManager();
    uint32_t kill;
    int32_t r = kCreated;
    {
        Lock lock(m_lock);
        kill = ReleaseLocked();
        WaveFormat format;
        if (m_ogg.Open(data, size) == COggVorbis::kOpenOk) {
            format = m_ogg.Format();
        } else if (m_mp3.Open(data, size) == CMp3::kOpenOk) {
            format = m_mp3.OutputFormat();
        } else {
            ErrorLog().Printf("CSoundBuffer::CreateStreamSoundBuffer m_Mp3.Open error\n");
            r = kNoReader;
        }
        // One second of audio, in whole blocks.
        uint32_t bytes =
            format.blockAlign ? format.avgBytesPerSec / format.blockAlign * format.blockAlign : 0;
        if (r == kCreated && CreateDeviceBuffer(device, format, bytes, kStreamFlags,
                                                kStreamFallbackFlags) != kAudioOk) {
            ErrorLog().Printf("CSoundBuffer::CreateStreamSoundBufferのCreateSoundBuffer()で失敗！");
            r = kCreateFailed;
        }
        uint8_t* part = nullptr;
        uint32_t partSize = 0;
        if (r == kCreated && LockAll(&part, &partSize) != kAudioOk) {
            ErrorLog().Printf("CSoundBuffer::CreateStreamSoundBufferのLock()に失敗");
            r = kLockFailed;
        }
        if (r == kCreated) {
            // The first fill does not loop, so a sound shorter than the ring sets m_filledToEnd;
            // PlayLocked checks it when asked to loop.
            m_filledToEnd = ReadPcm(part, partSize, 0) == kReadEnd;
            if (m_dsb->Unlock(part, partSize, nullptr, 0) != kAudioOk) {
                ErrorLog().Printf("CSoundBuffer::CreateSteramSoundBufferのUnlock()に失敗");
                r = kUnlockFailed;
            }
        }
        if (r == kCreated) {
            m_size = m_dsb->Size();
            m_kind = kStream;
            m_device = device;
            m_writePosition = 0;
            m_playedAtRefill = 0;
        } else {
            m_dsb.reset();
            m_ogg.Close();
            m_mp3.Close();
        }
    }
    KillTimer(kill);
    return r;
}

int32_t CSoundBuffer::ReadPcm(uint8_t* dest, uint32_t length, int32_t loop) {
    if (m_mp3.IsOpen()) return m_mp3.CopyPcm(dest, length, loop);
    if (m_ogg.IsOpen()) return m_ogg.CopyPcm(dest, length, loop);
    std::memset(dest, 0, length);
    return 0;
}

// After a lost buffer the result stays kNoBuffer even when Restore rebuilds the sound, so the
// caller has to call Play again to hear it.
int32_t CSoundBuffer::Play(int32_t loop) {
    bool lost = false;
    int32_t r;
    {
        Lock lock(m_lock);
        r = PlayLocked(loop, &lost);
    }
    // Restoring may wait for the refill thread: not with the lock held.
    if (lost) Restore();
    return r;
}

int32_t CSoundBuffer::PlayLocked(int32_t loop, bool* lost) {
    if (!m_dsb) return kNoBuffer;
    // Stored before the playing test, so a call on a running stream returns kAlreadyPlaying yet
    // changes how its next refills loop.
    m_loop = loop;
    uint32_t now = GetTime();
    if (m_paused) {
        m_paused = 0;
        // Moves the start forward by the length of the pause, so now minus m_startTime counts
        // played time. Started at 1000, paused at 3000 and resumed at 5000, the start becomes 3000
        // and the elapsed time is still 2000.
        m_startTime += now - m_pauseTime;
    } else {
        uint32_t status = 0;
        m_dsb->GetStatus(&status);
        if (status & kAudioStatusPlaying) return kAlreadyPlaying;
        m_dsb->SetCurrentPosition(0);
        m_startTime = now;
        // The last fill stopped at the end of a short sound; fill the ring again looping, so
        // the seam is not a stretch of silence.
        if (m_kind == kStream && loop == 1 && m_filledToEnd) RefillFromStartLocked(1);
    }
    m_dsb->SetVolume(m_muted ? kAudioVolumeMin : m_volume);
    // A stream's ring must loop whatever the caller asked, since it holds one second of a longer
    // sound; Pump stops it when the data has run out. For a static buffer the caller's loop
    // decides.
    uint32_t flags = (m_kind == kStream || loop == 1) ? kAudioPlayLooping : 0;
    if (m_dsb->Play(flags) == kAudioErrBufferLost) {
        *lost = true;
        return kNoBuffer;
    }
    // Pause leaves the pump running, so a resumed stream finds m_pumping set and must not start a
    // second timer.
    if (m_kind == kStream && !m_pumping) ArmPumpLocked();
    return kPlayed;
}

void CSoundBuffer::ArmPumpLocked() {
    m_pumping = true;
    StartTimer(kRefillMs, [this](uint32_t id) { Pump(id); });
}

// Clearing m_pumping turns a Pump that is already waiting for m_lock into a no-op.
uint32_t CSoundBuffer::StopPumpLocked() {
    m_pumping = false;
    return DetachTimer();
}

void CSoundBuffer::Pump(uint32_t id) {
    Lock lock(m_lock);
    // A refill that lost a race with a kill, or a stale event, does nothing.
    if (!m_pumping || id != TimerId()) return;
    int32_t hr = ReadStreamLocked();
    if (hr == kReadEnd) {
        // The reader meets the end while up to a second of sound is still unheard in the ring, so
        // the stream goes on for two more refills. The first kReadEnd finds m_endCount at 0, the
        // second at 1, the third at 2, and that one rewinds. With kRefillMs at 500 this is about
        // one second.
        if (m_endCount > 1) {
            uint32_t play = 0, write = 0;
            if (m_dsb) m_dsb->GetCurrentPosition(&play, &write);
            ErrorLog().Printf("CSoundBufferStream SILENCE!! but... a = %d b = %d",
                              static_cast<int>(play), static_cast<int>(write));
            RewindLocked();  // stops the pump; from the timer thread nothing waits
            // The rewind comes first, so the hook sees a stopped stream already filled from its
            // start. m_lock is recursive, so the hook may call this buffer, but it must not wait
            // for another thread that needs it.
            if (m_endHook) m_endHook(m_endHookValue);
            return;
        }
        ++m_endCount;
    }
    // Reached for each result of the read but the final end, so a pause or a failed lock simply
    // means another try after kRefillMs.
    StartTimer(kRefillMs, [this](uint32_t next) { Pump(next); });
    ErrorLog().Printf("CSoundBuffer::Stream hr = %d", static_cast<int>(hr));
}

int32_t CSoundBuffer::ReadStream() {
    Lock lock(m_lock);
    return ReadStreamLocked();
}

// Writes the stretch the play cursor has left behind since the last refill. With a ring of 176400,
// m_writePosition 0 and play 88200, 88200 bytes go in at 0. If play has then wrapped to 400 at the
// next refill, 176400 - 88200 + 400 = 88600 bytes go in at 88200, and m_writePosition becomes 400.
int32_t CSoundBuffer::ReadStreamLocked() {
    if (!m_dsb) {
        ErrorLog().Printf("CSoundBuffer::ReadStream m_lpDSB がNULL");
        return kReadNoBuffer;
    }
    if (m_paused) return kReadPaused;
    uint32_t play = 0, write = 0;
    if (m_dsb->GetCurrentPosition(&play, &write) != kAudioOk)
        ErrorLog().Printf("CSoundBuffer::ReadStream GetCurrentPositionが変");
    if (play == 0 && write == 0) return kReadNotStarted;
    // A cursor back at the write position means a whole ring played, or nothing at all: only
    // the first is a reason to write a second of audio over what has not been heard.
    uint64_t played = m_dsb->PlayedFrames();
    if (play == m_writePosition % m_size && played == m_playedAtRefill) return 0;
    m_playedAtRefill = played;
    if (m_writePosition == m_size) m_writePosition = 0;
    uint32_t amount =
        play > m_writePosition ? play - m_writePosition : m_size - m_writePosition + play;
    uint32_t offset = m_writePosition;
    m_writePosition = (m_writePosition + amount) % m_size;
    uint8_t *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // A stretch that crosses the end of the ring comes back in two parts: offset 150000 and amount
    // 50000 in a ring of 176400 give 26400 bytes at p1 and 23600 at p2, the start of the ring.
    int32_t hr = m_dsb->Lock(offset, amount, &p1, &n1, &p2, &n2, 0);
    if (hr == kAudioErrBufferLost) {
        m_dsb->Restore();
        hr = m_dsb->Lock(offset, amount, &p1, &n1, &p2, &n2, 0);
    }
    if (hr != kAudioOk) {
        ErrorLog().Printf("CSoundBuffer::ReadStreamのLock()に失敗 hr = %d offset %d size %d",
                          static_cast<int>(hr), static_cast<int>(offset), static_cast<int>(amount));
        return kLockFailed;
    }
    int32_t r = ReadPcm(p1, n1, m_loop);
    if (p2 && n2) {
        // The second read goes on from where the first stopped, so the parts must be filled in
        // this order. The end met in either part makes the whole result kReadEnd.
        int32_t r2 = ReadPcm(p2, n2, m_loop);
        if (r2 == kReadEnd) r = kReadEnd;
    }
    if (m_dsb->Unlock(p1, n1, p2, n2) != kAudioOk) {
        ErrorLog().Printf("CSoundBuffer::ReadStreamのUnlock()に失敗");
        return kUnlockFailed;
    }
    return r;
}

uint32_t CSoundBuffer::RewindLocked() {
    uint32_t kill = 0;
    if (!m_dsb) return kill;
    if (m_kind != kStream) {
        // A static buffer holds all its sound: rewinding just goes back to the start.
        m_dsb->Stop();
        m_dsb->SetCurrentPosition(0);
        m_paused = 0;
        m_startTime = 0;
        m_pauseTime = 0;
        return kill;
    }
    uint32_t status = 0;
    m_dsb->GetStatus(&status);
    // A stream that is not playing, paused or pumping was left filled from its start by creation
    // or an earlier rewind, so decoding it again is skipped.
    if (!(status & kAudioStatusPlaying) && !m_paused && !m_pumping) return kill;
    kill = StopPumpLocked();
    m_dsb->Stop();
    m_dsb->SetCurrentPosition(0);
    m_paused = 0;
    m_startTime = 0;
    m_pauseTime = 0;
    RefillFromStartLocked(0);
    return kill;
}

// Needs m_dsb. Both readers are sent back, whichever is in use. m_playedAtRefill takes the present
// frame count, so ReadStreamLocked does not refill until something has been played.
void CSoundBuffer::RefillFromStartLocked(int32_t loop) {
    m_mp3.Rewind();
    m_ogg.ClearCarry();
    m_ogg.Seek(0);
    m_writePosition = 0;
    m_endCount = 0;
    m_playedAtRefill = m_dsb->PlayedFrames();
    uint8_t* part = nullptr;
    uint32_t partSize = 0;
    if (LockAll(&part, &partSize) == kAudioOk) {
        m_filledToEnd = ReadPcm(part, partSize, loop) == kReadEnd;
        m_dsb->Unlock(part, partSize, nullptr, 0);
    }
}

void CSoundBuffer::Rewind() {
    uint32_t kill;
    {
        Lock lock(m_lock);
        kill = RewindLocked();
    }
    KillTimer(kill);
}

// Returns 1 and changes nothing unless the sound is playing, so a second call cannot overwrite
// m_pauseTime, which PlayLocked needs. The pump is left alone; its refills return kReadPaused
// until Play.
int32_t CSoundBuffer::Pause() {
    Lock lock(m_lock);
    if (!m_dsb) return 1;
    uint32_t status = 0;
    m_dsb->GetStatus(&status);
    if (!(status & kAudioStatusPlaying)) return 1;
    m_paused = 1;
    m_dsb->Stop();
    m_pauseTime = GetTime();
    return 0;
}

// Resets what belongs to one sound. Volume, mute and end hook are left, so they carry over to the
// next sound on this object; PlayLocked applies volume and mute to the new buffer.
uint32_t CSoundBuffer::ReleaseLocked() {
    uint32_t kill = StopPumpLocked();
    // Stopping is enough: the readers close next, so there is nothing to rewind.
    if (m_dsb) m_dsb->Stop();
    m_dsb.reset();
    m_ogg.Close();
    m_mp3.Close();
    m_kind = kEmpty;
    m_size = 0;
    m_writePosition = 0;
    m_endCount = 0;
    m_paused = 0;
    m_filledToEnd = false;
    m_path.clear();
    return kill;
}

void CSoundBuffer::Release() {
    // Out of the manager's list before the buffer's lock: the manager takes them the other way.
    UnregisterFromManager();
    uint32_t kill;
    {
        Lock lock(m_lock);
        kill = ReleaseLocked();
    }
    KillTimer(kill);
}

bool CSoundBuffer::IsPlaying() const {
    Lock lock(m_lock);
    if (!m_dsb) return false;
    uint32_t status = 0;
    m_dsb->GetStatus(&status);
    return (status & kAudioStatusPlaying) != 0;
}

int32_t CSoundBuffer::SetVolume(int32_t v) {
    if (v < kAudioVolumeMin || v > kAudioVolumeMax) return 1;
    Lock lock(m_lock);
    m_volume = v;
    // While muted the value is just stored; SetMute(0) sends it to the mixer later.
    if (!m_muted && m_dsb) m_dsb->SetVolume(v);
    return 0;
}

void CSoundBuffer::SetMute(int32_t on) {
    Lock lock(m_lock);
    m_muted = on;
    if (m_dsb) m_dsb->SetVolume(on ? kAudioVolumeMin : m_volume);
}

int32_t CSoundBuffer::SetPan(int32_t pan) {
    Lock lock(m_lock);
    if (pan < kAudioPanLeft || pan > kAudioPanRight) return 1;
    m_pan = pan;
    return m_dsb ? m_dsb->SetPan(pan) : 1;
}

// Gets rid of a lost buffer. The mixer is given at most 50 tries 10 ms apart, about half a second,
// and then the buffer is dropped whether or not it came back. A static sound with a path is made
// anew; anything else stays kEmpty.
void CSoundBuffer::Restore() {
    std::string rebuild;
    AudioMixer* device = nullptr;
    uint32_t kill = 0;
    {
        Lock lock(m_lock);
        if (!m_dsb) return;
        uint32_t status = 0;
        m_dsb->GetStatus(&status);
        if (!(status & kAudioStatusBufferLost)) return;
        for (int i = 0; i < kRestoreTries && m_dsb->Restore() == kAudioErrBufferLost; ++i)
            SleepMs(10);
        if (m_kind == kStatic && !m_path.empty()) rebuild = m_path;
        kill = StopPumpLocked();
        m_dsb.reset();
        m_kind = kEmpty;
        device = m_device;
    }
    KillTimer(kill);
    // Outside the lock, since creation unregisters from the manager before it locks. The path was
    // copied because creation also clears m_path.
    if (!rebuild.empty() && device) CreateStaticFromFile(device, rebuild);
}

// Pump calls the hook under the same lock, so a call from another thread waits for a hook that is
// running, and the old one is not called after this returns. An empty function turns the hook off.
void CSoundBuffer::SetEndHook(std::function<void(uint32_t)> hook, uint32_t value) {
    Lock lock(m_lock);
    m_endHook = std::move(hook);
    m_endHookValue = value;
}

// The getters lock because Pump changes state on the timer thread. Two calls are two locks, so
// their answers may come from different moments.
int32_t CSoundBuffer::Kind() const {
    Lock lock(m_lock);
    return m_kind;
}
int32_t CSoundBuffer::Volume() const {
    Lock lock(m_lock);
    return m_volume;
}
int32_t CSoundBuffer::Muted() const {
    Lock lock(m_lock);
    return m_muted;
}
int32_t CSoundBuffer::Paused() const {
    Lock lock(m_lock);
    return m_paused;
}
uint32_t CSoundBuffer::StartTime() const {
    Lock lock(m_lock);
    return m_startTime;
}
uint32_t CSoundBuffer::Size() const {
    Lock lock(m_lock);
    return m_size;
}
WaveFormat CSoundBuffer::Format() const {
    Lock lock(m_lock);
    return m_dsb ? m_dsb->Format() : WaveFormat{};
}

}  // namespace tessaroy
