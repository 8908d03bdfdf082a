// Ogg Vorbis decoding over caller-supplied stream callbacks: a thin owner of the decoding
// library's file object, so that the readers above the platform layer never see its headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessaroy {

// What the decoder reads its compressed bytes through (the C stdio shape the library expects).
class IVorbisSource {
public:
    virtual ~IVorbisSource() = default;
    virtual size_t SourceRead(void* ptr, size_t size, size_t count) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end; 0 or -1.
    virtual int SourceSeek(int64_t offset, int origin) = 0;
    virtual int SourceClose() = 0;
    virtual long SourceTell() = 0;
};

class VorbisFile {
public:
    VorbisFile();
    ~VorbisFile();
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    // 0 on success, the library's negative code otherwise (the file object is then cleared).
    int Open(IVorbisSource* source);
    bool IsOpen() const { return m_open; }
    // link -1: the current link.
    int Channels(int link = -1) const;
    long Rate(int link = -1) const;
    long Links() const;
    // Samples per channel of one link, or of all (-1); negative on error.
    int64_t PcmTotal(int link = -1) const;
    // Up to `length` bytes of 16-bit signed little-endian PCM; 0 at the end, negative for a
    // hole or a decoding error. `link` receives the link the bytes came from.
    long Read(char* buffer, int length, int* link);
    int PcmSeek(int64_t sample);
    int TimeSeek(double seconds);
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_open = false;
};

}  // namespace tessaroy
