// The streaming WAVE writer.
#include "platform/wave_file_writer.h"

#include <algorithm>
#include <vector>

namespace tessaroy {

namespace {
// The three parts of the header add up to this: 12 bytes of RIFF and WAVE marks, 24 of format
// chunk and 8 of data chunk heading.
constexpr uint32_t kHeaderBytes = 44;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The RIFF size leaves out its own 8 leading bytes, so it is the data plus 36. Stereo at 44100
// gives a byte rate of 44100 * 2 * 2 = 176400 and 4 bytes per frame.
void Header(uint8_t* h, uint16_t channels, uint32_t rate, uint32_t dataBytes) {
    std::copy_n("RIFF", 4, h);
    Put32(h + 4, dataBytes + kHeaderBytes - 8);
    std::copy_n("WAVEfmt ", 8, h + 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, channels);
    Put32(h + 24, rate);
    Put32(h + 28, rate * channels * 2);
    Put16(h + 32, static_cast<uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    Put32(h + 40, dataBytes);
}
}  // namespace

WaveFileWriter::~WaveFileWriter() {
    (void)Finish();  // a destructor has no one to tell; Finish's caller does
}

bool WaveFileWriter::Open(const std::string& nativePath, uint16_t channels, uint32_t rate) {
    (void)Finish();
    // With no channels the frame size would be 0, and MaxDataBytes and Append divide by values
    // made from it.
    if (channels == 0) return false;
    m_channels = channels;
    m_dataBytes = 0;
    m_failed = false;
    m_rate = rate;
    m_file = std::fopen(nativePath.c_str(), "wb");
    if (!m_file) return false;
    uint8_t h[kHeaderBytes];
    // Zero sizes hold the place of the 44 bytes that Finish writes over once the length is known.
    Header(h, m_channels, m_rate, 0);
    if (std::fwrite(h, 1, sizeof h, m_file) != sizeof h) {
        std::fclose(m_file);
        m_file = nullptr;
        return false;
    }
    return true;
}

// For stereo the room is 4294967295 - 36 = 4294967259 bytes, which rounds down to 4294967256, a
// multiple of the 4-byte frame.
uint64_t WaveFileWriter::MaxDataBytes() const {
    const uint64_t room = 0xFFFFFFFFull - (kHeaderBytes - 8);
    const uint64_t frame = 2u * m_channels;
    return room / frame * frame;
}

void WaveFileWriter::Append(const int16_t* samples, size_t count) {
    if (!m_file || m_failed || count == 0) return;
    // A trailing part of a frame is dropped: 5 stereo samples become 4, so the channels stay in
    // step.
    count -= count % m_channels;
    const uint64_t room = MaxDataBytes() - m_dataBytes;
    count = static_cast<size_t>(std::min<uint64_t>(count, room / 2));
    if (count == 0) return;
    // Little-endian on every host.
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) Put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_failed = true;
        return;
    }
    m_dataBytes += bytes.size();
}

bool WaveFileWriter::Finish() {
    if (!m_file) return !m_failed;
    uint8_t h[kHeaderBytes];
    Header(h, m_channels, m_rate, static_cast<uint32_t>(m_dataBytes));
    // A failed append may have left part of a write behind: the sizes still name only the
    // whole writes, so a reader sees what was kept.
    bool ok = !m_failed && std::fflush(m_file) == 0;
    // The earlier result is tested last, so the header is still rewritten after a failed append.
    ok = std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, m_file) == sizeof h &&
         ok;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    m_failed = !ok;
    return ok;
}

}  // namespace tessaroy
