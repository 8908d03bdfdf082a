// Encoding and decoding of the archive header and index records.
#include "archive/archive_format.h"

#include <cstring>

namespace tessaroy {

namespace {

// Translates the archive header and index records to and from their bytes in the file, and applies
// the key to the index. Numbers are stored lowest byte first and handled byte by byte, so the
// host's byte order and alignment do not matter. Reading unscrambles the whole index before
// decoding its records; writing has to encode first and scramble afterwards.
void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Get32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // reach a sign bit. Bytes 2C 01 00 00 give 300.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

void EncodeArchiveHeader(const ArchiveHeader& header, uint8_t out[kArchiveHeaderSize]) {
    Put32(out, header.count);
    Put32(out + 4, header.compressed);
}

ArchiveHeader DecodeArchiveHeader(const uint8_t in[kArchiveHeaderSize]) {
    return ArchiveHeader{Get32(in), Get32(in + 4)};
}

void EncodeIndexRecord(const ArchiveIndexRecord& record, uint8_t out[kArchiveIndexEntrySize]) {
    // The name field is copied whole, padding included; the three numbers follow it at 32, 36 and
    // 40, making 44 bytes.
    std::memcpy(out, record.name.data(), kArchiveNameSize);
    Put32(out + 32, record.decodedSize);
    Put32(out + 36, record.storedSize);
    Put32(out + 40, record.offset);
}

ArchiveIndexRecord DecodeIndexRecord(const uint8_t in[kArchiveIndexEntrySize]) {
    ArchiveIndexRecord r;
    std::memcpy(r.name.data(), in, kArchiveNameSize);
    r.decodedSize = Get32(in + 32);
    r.storedSize = Get32(in + 36);
    r.offset = Get32(in + 40);
    return r;
}

std::string IndexRecordName(const ArchiveIndexRecord& record) {
    const auto* begin = reinterpret_cast<const char*>(record.name.data());
    // A name that fills its field has no terminating zero, so the search stops at the field's
    // size.
    return std::string(begin, strnlen(begin, kArchiveNameSize));
}

void UnscrambleIndex(uint8_t* data, size_t size, std::string_view key) {
    if (key.empty()) return;
    // The key position runs on across record boundaries, so the index must be passed in one piece.
    // With a key of 3 characters, bytes 0, 3 and 6 use the first one.
    for (size_t i = 0, k = 0; i < size; ++i) {
        // The sum wraps at 256: 0xF0 plus 0x41 gives 0x31.
        data[i] = static_cast<uint8_t>(data[i] + static_cast<uint8_t>(key[k]));
        if (++k == key.size()) k = 0;
    }
}

void ScrambleIndex(uint8_t* data, size_t size, std::string_view key) {
    if (key.empty()) return;
    for (size_t i = 0, k = 0; i < size; ++i) {
        // Subtracting with the same wrap undoes UnscrambleIndex: 0x31 minus 0x41 gives 0xF0 again.
        data[i] = static_cast<uint8_t>(data[i] - static_cast<uint8_t>(key[k]));
        if (++k == key.size()) k = 0;
    }
}

std::string FoldArchiveName(std::string_view name) {
    // The folded copy serves as a lookup key, so "BG01.BMP" finds "bg01.bmp", while the entry
    // keeps its name as stored.
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace tessaroy
