// The chunked converter behind streaming MP3 and compressed RIFF WAVE sounds: keeps a private
// copy of the file and converts it a few frames (or one wave block) at a time into a PCM
// buffer that the stream refill drains.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sound/acm.h"

namespace tessaroy {

class CMp3 {
public:
    enum OpenResult : int32_t {
        kOpenOk = 0,
        kOpenFailed = 1,
        kMemoryFileFailed = 2,
        kNoFmt = 4,
        kNoData = 5,
    };
    enum FillResult : int32_t { kFillEnded = 0, kFillFull = 2, kFillFailed = 3 };
    static constexpr int32_t kCopyEnd = 99;

    CMp3() = default;
    ~CMp3() { Close(); }
    CMp3(const CMp3&) = delete;
    CMp3& operator=(const CMp3&) = delete;

    int32_t Open(const uint8_t* data, uint32_t size);
    int32_t Fill(int32_t loop);
    // Fills `length` bytes; 99 when the data ran out and the rest is silence.
    int32_t CopyPcm(uint8_t* dest, uint32_t length, int32_t loop);
    void Rewind();
    void Close();

    bool IsOpen() const;
    WaveFormat OutputFormat() const;
    uint32_t Capacity() const { return m_capacity; }
    uint32_t FillLevel() const;
    bool Ended() const;

private:
    mutable std::recursive_mutex m_lock;
    CAcm m_acm;
    std::vector<uint8_t> m_data;
    uint32_t m_sourceStart = 0;
    uint32_t m_sourceSize = 0;
    uint32_t m_readPosition = 0;
    uint32_t m_chunkSize = 0;
    std::vector<uint8_t> m_pcm;
    uint32_t m_capacity = 0;
    uint32_t m_fill = 0;
    uint64_t m_consumed = 0;
    int32_t m_ended = 0;
    // The last chunk went in with looping on: once the decoder has given out all it holds, it
    // starts again from the first frame.
    bool m_restartPending = false;
    uint64_t m_passProduced = 0;
    int32_t m_open = 0;
};

}  // namespace tessaroy
