// Conversion of compressed audio to PCM in the shape the sound buffers drive it: open a
// conversion for a source format and a source size, convert it whole or chunk by chunk. Also
// the MP3 file parser that describes the first frame as a Layer-3 wave format.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio_converter.h"
#include "platform/audio_format.h"

namespace tessaroy {

// What the MP3 parser found.
struct Mp3Stream {
    WaveFormat format;  // the Layer-3 wave format of the first frame
    uint32_t frameSize = 0;
    uint32_t dataOffset = 0;  // the first frame's sync
    uint32_t dataSize = 0;    // up to the ID3v1 tag, if any
};

enum Mp3ParseResult : int32_t {
    kMp3Ok = 0,
    kMp3BadHeader = 1,  // an invalid layer, or a reserved bitrate or sampling-rate index
    kMp3TooSmall = 5,   // 128 bytes or less
    kMp3OnlyTag = 6,    // an ID3v2 tag that leaves 128 bytes or less
    kMp3NoSync = 7,     // the first byte is not a frame sync
    kMp3NotMpeg1 = 8,   // not an MPEG-1 frame, nor an MPEG-2 or MPEG-2.5 Layer III one
};

int32_t ParseMp3(const uint8_t* data, uint32_t size, Mp3Stream* out);

class CAcm {
public:
    enum Result : int32_t {
        kOk = 0,
        kSuggestFailed = 1,
        kOpenFailed = 2,
        kSizeFailed = 3,
        kNoOutput = 4,
    };
    enum ConvertResult : int32_t { kConverted = 0, kNotOpen = 1, kConvertFailed = 3 };

    CAcm() = default;
    ~CAcm() { Close(); }
    CAcm(const CAcm&) = delete;
    CAcm& operator=(const CAcm&) = delete;

    // `size` is the source bytes of one conversion; the data stays the caller's.
    int32_t OpenStream(const WaveFormat& source, const uint8_t* data, uint32_t size);
    // Parses MP3 data and opens one conversion over all its frames.
    int32_t OpenMp3(const uint8_t* data, uint32_t size);
    // Converts the whole source; the PCM replaces `dest`.
    int32_t ConvertAll(std::vector<uint8_t>* dest);
    // Converts `length` source bytes into at most `capacity` bytes; returns the bytes produced
    // (decoded output that did not fit comes first next time), -1 on failure.
    int64_t Convert(const uint8_t* source, uint32_t length, uint8_t* dest, uint32_t capacity,
                    bool last);
    // Forgets the decoder's state (rewinding to the start of the source).
    void Reset() { m_converter.Reset(); }
    void Close();

    bool IsOpen() const { return m_open != 0; }
    const WaveFormat& OutputFormat() const { return m_output; }
    const WaveFormat& SourceFormat() const { return m_source; }
    // Upper bound of the PCM bytes one conversion of the source size gives.
    uint32_t OutputSize() const { return m_outputSize; }
    size_t Queued() const { return m_converter.Queued(); }
    const Mp3Stream& Mp3() const { return m_mp3; }

private:
    WaveFormat m_source;
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    WaveFormat m_output;
    AudioConverter m_converter;
    uint32_t m_outputSize = 0;
    Mp3Stream m_mp3;
    int32_t m_open = 0;
};

}  // namespace tessaroy
