// The decoding library behind VorbisFile.
#include "platform/audio_vorbis.h"

#include <vorbis/vorbisfile.h>

namespace tessaroy {

// Wraps one libvorbisfile decoder: Open hands it four callbacks that forward to the caller's
// IVorbisSource, and the query, read and seek methods pass through to it only while m_open is set,
// otherwise answering 0 or OV_EINVAL. The source is borrowed and must outlive the open file,
// because clearing an open file calls SourceClose.
struct VorbisFile::Impl {
    OggVorbis_File file{};
};

namespace {
size_t ReadCb(void* ptr, size_t size, size_t count, void* source) {
    return static_cast<IVorbisSource*>(source)->SourceRead(ptr, size, count);
}
int SeekCb(void* source, ogg_int64_t offset, int origin) {
    return static_cast<IVorbisSource*>(source)->SourceSeek(offset, origin);
}
int CloseCb(void* source) {
    return static_cast<IVorbisSource*>(source)->SourceClose();
}
long TellCb(void* source) {
    return static_cast<IVorbisSource*>(source)->SourceTell();
}
}  // namespace

VorbisFile::VorbisFile() : m_impl(std::make_unique<Impl>()) {}

VorbisFile::~VorbisFile() {
    Clear();
}

int VorbisFile::Open(IVorbisSource* source) {
    Clear();
    ov_callbacks cb{ReadCb, SeekCb, CloseCb, TellCb};
    // On failure the library does not call SourceClose, so the source is still the caller's to
    // close.
    int r = ov_open_callbacks(source, &m_impl->file, nullptr, 0, cb);
    if (r != 0) {
        // A failed open has already released what it built.
        m_impl->file = OggVorbis_File{};
        return r;
    }
    m_open = true;
    return 0;
}

int VorbisFile::Channels(int link) const {
    if (!m_open) return 0;
    // Null for a link out of range, which then reads as 0 channels.
    vorbis_info* vi = ov_info(&m_impl->file, link);
    return vi ? vi->channels : 0;
}

long VorbisFile::Rate(int link) const {
    if (!m_open) return 0;
    vorbis_info* vi = ov_info(&m_impl->file, link);
    return vi ? vi->rate : 0;
}

long VorbisFile::Links() const {
    return m_open ? ov_streams(&m_impl->file) : 0;
}

int64_t VorbisFile::PcmTotal(int link) const {
    return m_open ? ov_pcm_total(&m_impl->file, link) : OV_EINVAL;
}

long VorbisFile::Read(char* buffer, int length, int* link) {
    if (!m_open) return OV_EINVAL;
    int bitstream = 0;
    // The arguments 0, 2, 1 select little-endian, 2-byte, signed samples. One call may return
    // fewer bytes than asked, so filling a buffer takes repeated calls.
    long r = ov_read(&m_impl->file, buffer, length, 0, 2, 1, &bitstream);
    if (link) *link = bitstream;
    return r;
}

int VorbisFile::PcmSeek(int64_t sample) {
    return m_open ? ov_pcm_seek(&m_impl->file, sample) : OV_EINVAL;
}

int VorbisFile::TimeSeek(double seconds) {
    return m_open ? ov_time_seek(&m_impl->file, seconds) : OV_EINVAL;
}

void VorbisFile::Clear() {
    if (m_open) ov_clear(&m_impl->file);
    // Zeroed so that the object can be opened again.
    m_impl->file = OggVorbis_File{};
    m_open = false;
}

}  // namespace tessaroy
