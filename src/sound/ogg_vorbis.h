// The Ogg Vorbis reader: decodes a file held in memory into 16-bit PCM on request, with a small
// carry of decoded bytes between requests, looping back to the first sample when asked.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio_format.h"
#include "platform/audio_vorbis.h"

namespace tessaroy {

class COggVorbis : public IVorbisSource {
public:
    enum OpenResult : int32_t { kOpenOk = 0, kOpenFailed = 1, kNotOgg = 2 };
    enum CopyResult : int32_t { kFromCarry = 0, kDecoded = 1, kEnd = 99 };
    static constexpr uint32_t kCarrySize = 4096;

    COggVorbis() = default;
    ~COggVorbis() override;
    COggVorbis(const COggVorbis&) = delete;
    COggVorbis& operator=(const COggVorbis&) = delete;

    // For streaming: keeps a private copy of the bytes.
    int32_t Open(const uint8_t* data, uint32_t size);
    // For decoding at once: reads the caller's bytes in place; the caller keeps them alive until
    // Close.
    int32_t OpenInPlace(const uint8_t* data, uint32_t size);

    // Fills `length` bytes. At the end of the data without loop the rest is zeros and the
    // result is kEnd; with loop decoding goes on from the first sample.
    int32_t CopyPcm(uint8_t* dest, uint32_t length, int32_t loop);
    // Decodes from the current position to the end (at most maxBytes): what a static buffer
    // needs, and right even when the file's stated length is missing or wrong.
    bool DecodeAll(std::vector<uint8_t>* out, uint64_t maxBytes);
    int32_t Seek(uint32_t milliseconds);
    void ClearCarry();
    void Close();

    bool IsOpen() const;
    const WaveFormat& Format() const { return m_format; }
    // Bytes of PCM in the links that share the first link's format.
    uint64_t TotalPcmBytes() const { return m_totalPcm; }

    // The memory stream the decoder reads through.
    size_t SourceRead(void* ptr, size_t size, size_t count) override;
    int SourceSeek(int64_t offset, int origin) override;
    int SourceClose() override;
    long SourceTell() override;

private:
    int32_t OpenImpl(const uint8_t* data, uint32_t size, bool copy);
    bool SameFormat(int link) const;

    mutable std::recursive_mutex m_lock;
    uint64_t m_totalPcm = 0;
    int32_t m_open = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_position = 0;
    const uint8_t* m_data = nullptr;
    std::vector<uint8_t> m_copy;
    WaveFormat m_format;
    VorbisFile m_file;
    uint8_t m_carry[kCarrySize] = {};
    uint32_t m_carryLength = 0;
};

}  // namespace tessaroy
