// A 16-bit PCM WAVE file written as a stream goes by: the header first with empty sizes, the
// samples appended, and the RIFF and data sizes filled in when the file is finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tessaroy {

class WaveFileWriter {
public:
    WaveFileWriter() = default;
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // Creates (or truncates) the file and writes its header; false when it cannot.
    bool Open(const std::string& nativePath, uint16_t channels, uint32_t rate);
    // Appends interleaved samples. Once a write fails, or the data would pass what a RIFF
    // size can hold, nothing more is written and the file keeps what it had.
    void Append(const int16_t* samples, size_t count);
    // Fills in the sizes and closes; false when a write failed on the way. Idempotent.
    bool Finish();

    bool IsOpen() const { return m_file != nullptr; }
    bool Failed() const { return m_failed; }
    uint64_t FramesWritten() const { return m_dataBytes / (2u * m_channels); }
    // Most data bytes a file may hold: the RIFF size (data + 36) must fit in 32 bits, and the
    // data is whole frames.
    uint64_t MaxDataBytes() const;

private:
    std::FILE* m_file = nullptr;
    uint16_t m_channels = 2;
    uint32_t m_rate = 0;
    uint64_t m_dataBytes = 0;
    bool m_failed = false;
};

}  // namespace tessaroy
