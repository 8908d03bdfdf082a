// Our stand-in for the system's audio compression manager: converts MPEG Layer-3 frames and
// the compressed RIFF WAVE formats (MS ADPCM, IMA ADPCM, A-law, mu-law, GSM 6.10) into 16-bit
// PCM, chunk by chunk, keeping the decoder's state between chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio_format.h"

namespace tessaroy {

class AudioConverter {
public:
    enum Result : int32_t { kOk = 0, kUnsupported = 1, kBadFormat = 2, kDecoderFailed = 3 };

    AudioConverter();
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // The PCM format a source converts to: its channels and rate at 16 bits.
    static int32_t SuggestPcm(const WaveFormat& source, WaveFormat* pcm);

    int32_t Open(const WaveFormat& source);
    bool IsOpen() const;
    const WaveFormat& Output() const { return m_output; }

    // The most PCM bytes that converting `sourceBytes` of fresh input gives.
    uint32_t OutputSizeFor(uint32_t sourceBytes) const;

    // Takes `length` source bytes (0: none, to drain) and writes at most `capacity` bytes of
    // PCM. Output that does not fit stays queued and comes first next time. `last` says the
    // source ends here, so a short final block is decoded too. Returns the bytes written, or
    // -1 when the decoder failed for good.
    int64_t Convert(const uint8_t* source, size_t length, uint8_t* dest, size_t capacity,
                    bool last = false);
    // PCM decoded but not yet handed out.
    size_t Queued() const;

    // Forgets all decoder state and queued output (for a rewind).
    void Reset();
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    WaveFormat m_source;
    WaveFormat m_output;
};

}  // namespace tessaroy
