// MP3 frame headers and the conversion front end.
#include "sound/acm.h"

#include <cstring>

#include "core/error_log.h"
#include "sound/decoder_log.h"

namespace tessaroy {

namespace {

// MPEG-1 bitrates in kbit/s by layer (I, II, III) and index; 0 marks the free and bad indices.
constexpr uint16_t kBitrates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};
// Layer III of the low sampling rates (MPEG-2 and MPEG-2.5).
constexpr uint16_t kLowRateBitrates[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                           64, 80, 96, 112, 128, 144, 160, 0};
constexpr uint32_t kRates[3] = {44100, 48000, 32000};

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

int32_t ParseMp3(const uint8_t* data, uint32_t size, Mp3Stream* out) {
    if (!data || size < 129) return kMp3TooSmall;
    uint64_t start = 0;
    if (std::memcmp(data, "ID3", 3) == 0) {
        if (size < 10) return kMp3OnlyTag;
        uint32_t tag = (static_cast<uint32_t>(data[6] & 0x7F) << 21) |
                       (static_cast<uint32_t>(data[7] & 0x7F) << 14) |
                       (static_cast<uint32_t>(data[8] & 0x7F) << 7) | (data[9] & 0x7F);
        start = static_cast<uint64_t>(tag) + 10;
        if (start >= size || size - start <= 128) return kMp3OnlyTag;
    }
    const uint8_t* h = data + start;
    if (h[0] != 0xFF) return kMp3NoSync;
    if ((h[1] & 0xE0) != 0xE0) return kMp3NotMpeg1;
    // Version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5 (half and quarter the rates), 1 reserved.
    const int version = (h[1] >> 3) & 3;
    int layerBits = (h[1] >> 1) & 3;
    if (version == 1) return kMp3NotMpeg1;
    if (layerBits == 0) {
        ErrorLog().Printf("CAcm::Open MP3が無効なレイヤ");
        return kMp3BadHeader;
    }
    int layer = 4 - layerBits;  // 1, 2 or 3
    // Of the low rates only Layer III is taken, the one voices are encoded in.
    const bool lowRate = version != 3;
    if (lowRate && layer != 3) return kMp3NotMpeg1;
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    int mode = h[3] >> 6;
    uint32_t bitrate =
        lowRate ? kLowRateBitrates[bitrateIndex] : kBitrates[layer - 1][bitrateIndex];
    if (rateIndex == 3 || bitrate == 0) return kMp3BadHeader;
    uint32_t rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    uint16_t channels = mode == 3 ? 1 : 2;
    // A low-rate Layer III frame holds 576 samples, half of the 1152 of MPEG-1.
    uint32_t frameSize = layer == 1 ? bitrate * 12000 / rate * 4
                         : lowRate  ? bitrate * 72000 / rate
                                    : bitrate * 144000 / rate;

    Mp3Stream s;
    s.frameSize = frameSize;
    s.dataOffset = static_cast<uint32_t>(start);
    uint64_t end = size;
    if (size - start > 128 && std::memcmp(data + size - 128, "TAG", 3) == 0) end -= 128;
    s.dataSize = static_cast<uint32_t>(end - start);
    WaveFormat& f = s.format;
    f.formatTag = kWaveFormatMpegLayer3;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = bitrate * 1000 / 8;
    f.blockAlign = 1;
    f.bitsPerSample = 0;
    Put16(f.extra, 1);  // MPEG
    Put16(f.extra, 2);  // padding off (flags, 32 bits)
    Put16(f.extra, 0);
    Put16(f.extra, static_cast<uint16_t>(frameSize));
    Put16(f.extra, 1);     // frames per block
    Put16(f.extra, 1393);  // codec delay
    *out = std::move(s);
    return kMp3Ok;
}

int32_t CAcm::OpenStream(const WaveFormat& source, const uint8_t* data, uint32_t size) {
    LogDecoderMessages();
    Close();
    WaveFormat pcm;
    if (AudioConverter::SuggestPcm(source, &pcm) != AudioConverter::kOk) return kSuggestFailed;
    if (m_converter.Open(source) != AudioConverter::kOk) return kOpenFailed;
    m_source = source;
    m_output = m_converter.Output();
    m_outputSize = m_converter.OutputSizeFor(size);
    if (m_outputSize == 0) {
        Close();
        return kNoOutput;
    }
    m_data = data;
    m_size = size;
    m_open = 1;
    return kOk;
}

int32_t CAcm::OpenMp3(const uint8_t* data, uint32_t size) {
    Close();
    Mp3Stream mp3;
    if (int32_t r = ParseMp3(data, size, &mp3)) return r;
    // Conversion starts at the first frame's header, so the first frame is heard too.
    int32_t r = OpenStream(mp3.format, data + mp3.dataOffset, mp3.dataSize);
    if (r == kOk) m_mp3 = mp3;
    return r;
}

int32_t CAcm::ConvertAll(std::vector<uint8_t>* dest) {
    if (!m_open) return kNotOpen;
    dest->clear();
    // Feed a bounded piece at a time and keep whatever comes out.
    const uint32_t piece = 64 * 1024;
    std::vector<uint8_t> block(1 << 20);
    uint32_t at = 0;
    bool fed = false;
    while (!fed || m_converter.Queued()) {
        uint32_t n = fed ? 0 : std::min(piece, m_size - at);
        bool last = !fed && at + n == m_size;
        int64_t got = m_converter.Convert(m_data + at, n, block.data(), block.size(), last);
        if (got < 0) return kConvertFailed;
        dest->insert(dest->end(), block.begin(), block.begin() + got);
        // A whole conversion is for short sounds; ten minutes of PCM means a lying source.
        if (dest->size() > static_cast<uint64_t>(m_output.avgBytesPerSec) * 600)
            return kConvertFailed;
        if (!fed) {
            at += n;
            fed = at == m_size;
        }
    }
    if (dest->empty()) return kConvertFailed;
    return kConverted;
}

int64_t CAcm::Convert(const uint8_t* source, uint32_t length, uint8_t* dest, uint32_t capacity,
                      bool last) {
    if (!m_open) return -1;
    return m_converter.Convert(source, length, dest, capacity, last);
}

void CAcm::Close() {
    m_converter.Close();
    m_source = WaveFormat{};
    m_output = WaveFormat{};
    m_data = nullptr;
    m_size = 0;
    m_outputSize = 0;
    m_mp3 = Mp3Stream{};
    m_open = 0;
}

}  // namespace tessaroy
