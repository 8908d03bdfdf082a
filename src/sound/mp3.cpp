// The chunked converter.
#include "sound/mp3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error_log.h"
#include "sound/riff_reader.h"

namespace tessaroy {

// Turns a compressed file held in memory into a steady supply of PCM. Open copies the file,
// locates its compressed bytes, opens CAcm for one chunk and primes m_pcm; CopyPcm then takes
// bytes from the front of that buffer and has Fill top it up from the next chunks. Positions, fill
// level and decoder state belong together, so the methods that change them hold m_lock, which is
// recursive because Open, CopyPcm and Rewind call other locking methods.
int32_t CMp3::Open(const uint8_t* data, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Close();
    if (!data || size == 0) return kMemoryFileFailed;
    try {
        m_data.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "CSoundBuffer:CreateStreamSoundBuffer メモリたりまへん\n");
        return kOpenFailed;
    }
    int32_t r;
    if (LooksLikeRiffWave(m_data.data(), m_data.size())) {
        RiffWave wave;
        r = ParseRiffWave(m_data.data(), m_data.size(), &wave);
        if (r != kRiffOk) {
            Close();
            return r == kRiffNoFmt ? kNoFmt : r == kRiffNoData ? kNoData : kMemoryFileFailed;
        }
        m_sourceStart = static_cast<uint32_t>(wave.data - m_data.data());
        m_sourceSize = wave.dataSize;
        // Whole blocks of at least 4 KiB: formats with one-byte blocks would otherwise be
        // converted a sample at a time.
        m_chunkSize = wave.format.blockAlign;
        // The division rounds down so that a chunk holds whole blocks: a block of 1 or 1024 bytes
        // gives 4096, one of 1000 gives 4000.
        if (m_chunkSize && m_chunkSize < 4096) m_chunkSize = 4096 / m_chunkSize * m_chunkSize;
        if (m_chunkSize == 0 || m_sourceSize == 0) {
            Close();
            return kOpenFailed;
        }
        // Opened for one chunk, not the whole source, so that OutputSize() bounds what a single
        // Convert in Fill can add.
        r = m_acm.OpenStream(wave.format, m_data.data() + m_sourceStart, m_chunkSize);
    } else {
        Mp3Stream mp3;
        r = ParseMp3(m_data.data(), size, &mp3);
        if (r == kMp3Ok) {
            m_sourceStart = mp3.dataOffset;
            m_sourceSize = mp3.dataSize;
            // Ten frames by the first frame's size: 128 kbit/s at 44100 Hz gives 417 bytes, so a
            // chunk of 4170. Frames of other sizes make chunk ends fall inside a frame.
            m_chunkSize = mp3.frameSize * 10;
            r = m_acm.OpenStream(mp3.format, m_data.data() + m_sourceStart, m_chunkSize);
        }
    }
    // Zero is success for both the MP3 parser and OpenStream, so this one test covers either
    // branch.
    if (r != 0) {
        Close();
        return kOpenFailed;
    }
    // Room for 32 conversions, and at least for two refills of one second. Short files are
    // fine: the buffer just never fills.
    uint64_t capacity = std::max<uint64_t>(static_cast<uint64_t>(m_acm.OutputSize()) * 32,
                                           2ull * m_acm.OutputFormat().avgBytesPerSec);
    // The 64-bit arithmetic keeps the product from wrapping before this test, and the 64 MiB limit
    // makes the narrowing below lossless.
    if (capacity == 0 || capacity > (64u << 20)) {
        Close();
        return kOpenFailed;
    }
    m_capacity = static_cast<uint32_t>(capacity);
    m_pcm.assign(m_capacity, 0);
    m_readPosition = 0;
    m_fill = 0;
    m_consumed = 0;
    m_ended = 0;
    m_open = 1;
    // Primed without looping. If a short source ends here, a later Fill with loop set finds the
    // read position at the end and schedules the restart itself.
    Fill(0);
    return kOpenOk;
}

// Each turn takes one step: stop when full, drain the decoder, restart, end, or feed a chunk. A
// closed object has an empty m_pcm and gets kFillFailed.
int32_t CMp3::Fill(int32_t loop) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const uint8_t* source = m_data.data() + m_sourceStart;
    while (!m_pcm.empty()) {
        uint32_t space = m_capacity - m_fill;
        // Stops while a chunk's largest output might not fit, so the buffer can count as full with
        // some bytes still free.
        if (space < m_acm.OutputSize()) return kFillFull;
        // Draining comes before the restart below, because Reset would drop the tail of the pass
        // that the decoder still holds.
        if (m_acm.Queued()) {
            int64_t got = m_acm.Convert(nullptr, 0, m_pcm.data() + m_fill, space, false);
            if (got < 0) return kFillFailed;
            m_fill += static_cast<uint32_t>(got);
            m_passProduced += static_cast<uint64_t>(got);
            continue;
        }
        if (m_restartPending) {
            m_restartPending = false;
            // A pass that gave nothing would loop for ever.
            if (m_passProduced == 0) return kFillFailed;
            m_acm.Reset();
            m_readPosition = 0;
            m_consumed = 0;
            m_passProduced = 0;
        }
        if (m_readPosition >= m_sourceSize) {
            if (!loop) return kFillEnded;
            m_restartPending = true;
            continue;
        }
        // The end of the source is checked before the output, so a last chunk that gives no
        // bytes still ends (or loops) the pass.
        uint32_t chunk = std::min(m_chunkSize, m_sourceSize - m_readPosition);
        bool last = m_readPosition + chunk >= m_sourceSize;
        int64_t got =
            m_acm.Convert(source + m_readPosition, chunk, m_pcm.data() + m_fill, space, last);
        // Advanced before the error test, so the next call goes on after a chunk that failed
        // instead of feeding it again.
        m_readPosition += chunk;
        if (got < 0) return kFillFailed;
        m_fill += static_cast<uint32_t>(got);
        m_passProduced += static_cast<uint64_t>(got);
        m_consumed += chunk;
        if (last) {
            ErrorLog().Printf("Mp3Fileの終端に来てるもよう");
            // Set when the last chunk has been fed, while PCM may still wait in the buffer or
            // decoder. A looping restart leaves it set; Rewind and Close clear it.
            m_ended = 1;
            if (loop) m_restartPending = true;
            continue;
        }
    }
    return kFillFailed;
}

int32_t CMp3::CopyPcm(uint8_t* dest, uint32_t length, int32_t loop) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Unsigned 8-bit PCM is silent at its midpoint; a zero byte is full-scale negative.
    const int silence = m_acm.OutputFormat().bitsPerSample == 8 ? 0x80 : 0;
    if (m_pcm.empty()) {
        std::memset(dest, silence, length);
        return kCopyEnd;
    }
    // A request above the fill level is served in pieces: with 4000 bytes buffered and 10000
    // asked, 4000 go out, length drops to 6000 and Fill runs on an empty buffer.
    while (m_fill < length) {
        ErrorLog().Printf(
            "CMp3::CopyPcmで有効なバッファサイズより大きいサイズを要求された ValidSize %d "
            "demandSize %d",
            static_cast<int>(m_fill), static_cast<int>(length));
        std::memcpy(dest, m_pcm.data(), m_fill);
        dest += m_fill;
        length -= m_fill;
        m_fill = 0;
        Fill(loop);
        if (m_fill == 0) {
            std::memset(dest, silence, length);
            return kCopyEnd;
        }
    }
    std::memcpy(dest, m_pcm.data(), length);
    std::memmove(m_pcm.data(), m_pcm.data() + length, m_fill - length);
    m_fill -= length;
    // The request has been met in full by now; the result describes the refill, so kFillEnded can
    // come back while buffered PCM remains.
    return Fill(loop);
}

void CMp3::Rewind() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_open) return;
    m_readPosition = 0;
    m_fill = 0;
    m_consumed = 0;
    m_ended = 0;
    m_restartPending = false;
    m_passProduced = 0;
    // Must precede Fill, or decoder state from the old position would run into the first chunk.
    m_acm.Reset();
    Fill(0);
}

void CMp3::Close() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Closed first, since CAcm keeps a pointer into m_data, which is released next.
    m_acm.Close();
    m_data.clear();
    m_data.shrink_to_fit();
    m_pcm.clear();
    m_pcm.shrink_to_fit();
    m_sourceStart = m_sourceSize = m_readPosition = m_chunkSize = 0;
    m_capacity = m_fill = 0;
    m_consumed = 0;
    m_ended = 0;
    m_restartPending = false;
    m_passProduced = 0;
    m_open = 0;
}

bool CMp3::IsOpen() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_open != 0;
}

// Returns a copy made under the lock, so a later Close does not change what the caller holds.
WaveFormat CMp3::OutputFormat() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_acm.OutputFormat();
}

uint32_t CMp3::FillLevel() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_fill;
}

bool CMp3::Ended() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_ended != 0;
}

}  // namespace tessaroy
