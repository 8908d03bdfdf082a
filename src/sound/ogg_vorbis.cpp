// The Ogg Vorbis reader.
#include "sound/ogg_vorbis.h"

#include <algorithm>
#include <cstring>

#include "core/error_log.h"

namespace tessaroy {

namespace {
// Consecutive holes or decoding errors after which the data counts as ended: a corrupt stream
// must not keep the refill thread reading for ever.
constexpr int kMaxBadReads = 64;
}  // namespace

// Serves an Ogg Vorbis file in memory as 16-bit PCM. The decoder in m_file pulls its compressed
// bytes back through the Source methods, which act as a file over m_data and m_position. Opening
// checks the first link's format and adds up the playable length; after that CopyPcm meets
// requests of a given length, saving the surplus of a decoded block in m_carry, or DecodeAll runs
// to the end. The Source methods take no lock themselves, as the decoder is driven from here with
// m_lock held.
COggVorbis::~COggVorbis() {
    Close();
}

int32_t COggVorbis::Open(const uint8_t* data, uint32_t size) {
    return OpenImpl(data, size, true);
}

int32_t COggVorbis::OpenInPlace(const uint8_t* data, uint32_t size) {
    return OpenImpl(data, size, false);
}

bool COggVorbis::IsOpen() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_open != 0;
}

// Input that is null or lacks the signature is refused before Close, so a file that is already
// open stays open.
int32_t COggVorbis::OpenImpl(const uint8_t* data, uint32_t size, bool copy) {
    if (!data) return kOpenFailed;
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return kNotOgg;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Close();
    if (copy) {
        m_copy.assign(data, data + size);
        m_data = m_copy.data();
    } else {
        m_data = data;
    }
    // Size and position must be set before m_file.Open, which reads through SourceRead.
    m_dataSize = size;
    m_position = 0;
    if (m_file.Open(this) != 0) {
        Close();
        return kOpenFailed;
    }
    int channels = m_file.Channels(0);
    long rate = m_file.Rate(0);
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) {
        ErrorLog().Printf("COggVorbis::Open channels %d rate %ld", channels, rate);
        Close();
        return kOpenFailed;
    }
    m_format = WaveFormat::Pcm(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16);
    // Only the links in the first link's format are played; a chained file that changes its
    // format ends where the change comes.
    uint64_t samples = 0;
    for (long link = 0; link < m_file.Links() && SameFormat(static_cast<int>(link)); ++link) {
        int64_t n = m_file.PcmTotal(static_cast<int>(link));
        // An unknown length ends the count but keeps the links added so far.
        if (n < 0) break;
        samples += static_cast<uint64_t>(n);
    }
    // A sum of zero alone is accepted; opening fails only if the query with -1 reports an error
    // too.
    if (samples == 0 && m_file.PcmTotal(-1) < 0) {
        Close();
        return kOpenFailed;
    }
    // Samples count once for all channels, so one second of 44100 Hz stereo is 44100 * 4 = 176400
    // bytes.
    m_totalPcm = samples * m_format.blockAlign;
    m_open = 1;
    return kOpenOk;
}

// Relies on m_format, which OpenImpl fills from link 0 before the first call.
bool COggVorbis::SameFormat(int link) const {
    return m_file.Channels(link) == m_format.channels &&
           m_file.Rate(link) == static_cast<long>(m_format.samplesPerSec);
}

int32_t COggVorbis::CopyPcm(uint8_t* dest, uint32_t length, int32_t loop) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ErrorLog().Printf("COggVorbis::CopyPcm %d", static_cast<int>(length));
    if (!m_open) {
        std::memset(dest, 0, length);
        return kEnd;
    }
    // The carry alone can cover the request: with 3000 bytes held and 1000 asked, the other 2000
    // move to the front and nothing is decoded.
    if (m_carryLength >= length) {
        std::memcpy(dest, m_carry, length);
        m_carryLength -= length;
        std::memmove(m_carry, m_carry + length, m_carryLength);
        return kFromCarry;
    }
    uint32_t filled = m_carryLength;
    std::memcpy(dest, m_carry, m_carryLength);
    m_carryLength = 0;
    int bad = 0;
    // Whether anything came out since the last jump back to sample 0: a stream that yields
    // nothing from its start ends instead of looping for ever.
    bool producedSinceSeek = true;
    char block[kCarrySize];
    while (filled < length) {
        int link = 0;
        long got = m_file.Read(block, sizeof block, &link);
        // A block in another format is handled as the end of the data, since its samples would
        // play at the wrong speed or channel layout.
        if (got > 0 && !SameFormat(link)) got = 0;
        // Up to 64 bad reads in a row are skipped; the next one falls through and counts as the
        // end.
        if (got < 0 && ++bad <= kMaxBadReads) continue;
        if (got <= 0) {
            // Tested left to right, so the seek happens only when looping and after output. The
            // flag starts out true, which allows a jump back even if this call begins at the end
            // of the data.
            if (!loop || !producedSinceSeek || m_file.PcmSeek(0) != 0) {
                std::memset(dest + filled, 0, length - filled);
                return kEnd;
            }
            producedSinceSeek = false;
            bad = 0;
            continue;
        }
        bad = 0;
        producedSinceSeek = true;
        uint32_t take = std::min<uint32_t>(static_cast<uint32_t>(got), length - filled);
        std::memcpy(dest + filled, block, take);
        filled += take;
        // With 1000 bytes still wanted and 4096 decoded, 3096 go to the carry. The surplus fits
        // because a block is no larger than kCarrySize and at least one byte was taken.
        if (take < static_cast<uint32_t>(got)) {
            m_carryLength = static_cast<uint32_t>(got) - take;
            std::memcpy(m_carry, block + take, m_carryLength);
        }
    }
    return kDecoded;
}

// Bytes left in the carry come first, as they precede the decoder's position. Exceeding maxBytes
// returns false with the earlier blocks still in `out`; decoding nothing is a failure too.
bool COggVorbis::DecodeAll(std::vector<uint8_t>* out, uint64_t maxBytes) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    out->clear();
    if (!m_open) return false;
    out->insert(out->end(), m_carry, m_carry + m_carryLength);
    m_carryLength = 0;
    char block[kCarrySize];
    for (int bad = 0;;) {
        int link = 0;
        long got = m_file.Read(block, sizeof block, &link);
        if (got < 0 && ++bad <= kMaxBadReads) continue;
        if (got <= 0 || !SameFormat(link)) break;
        bad = 0;
        if (out->size() + static_cast<uint64_t>(got) > maxBytes) return false;
        out->insert(out->end(), block, block + got);
    }
    return !out->empty();
}

// Takes 1500 as 1.5 seconds. The carry is left alone, so without ClearCarry the next CopyPcm
// starts with bytes from the old position.
int32_t COggVorbis::Seek(uint32_t milliseconds) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_open) return -1;
    return m_file.TimeSeek(milliseconds * 0.001);
}

void COggVorbis::ClearCarry() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_carryLength = 0;
}

void COggVorbis::Close() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The decoder goes first, while the bytes it reads from still exist.
    m_file.Clear();
    m_copy.clear();
    m_copy.shrink_to_fit();
    m_data = nullptr;
    m_dataSize = 0;
    m_position = 0;
    m_totalPcm = 0;
    m_carryLength = 0;
    m_format = WaveFormat{};
    m_open = 0;
}

// Follows fread: the result counts whole items, though a partial one is copied as well. With 10
// bytes left, 10 items of 4 bytes copy 10 and return 2.
size_t COggVorbis::SourceRead(void* ptr, size_t size, size_t count) {
    if (size == 0 || count == 0 || m_position >= m_dataSize) return 0;
    uint64_t want = static_cast<uint64_t>(size) * count;
    // Dividing back reveals a product that wrapped; such a request is then cut to what remains.
    if (want / size != count) want = UINT64_MAX;
    uint64_t n = std::min<uint64_t>(want, m_dataSize - m_position);
    std::memcpy(ptr, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return static_cast<size_t>(n / size);
}

int COggVorbis::SourceSeek(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = static_cast<int64_t>(m_position);
            break;
        case 2:
            base = static_cast<int64_t>(m_dataSize);
            break;
        default:
            ErrorLog().Printf("COggVorbis::fseek_memoryで無効なorigin");
            m_position = 0;
            return 0;
    }
    // A target before the start is refused with the position unchanged. One past the end is
    // accepted, and SourceRead then returns 0.
    int64_t to = base + offset;
    if (to < 0) return -1;
    m_position = static_cast<uint64_t>(to);
    return 0;
}

// Nothing to release here: the bytes belong to m_copy or to the caller.
int COggVorbis::SourceClose() {
    return 0;
}

long COggVorbis::SourceTell() {
    return static_cast<long>(m_position);
}

}  // namespace tessaroy
