// The on-disk layout of a packed archive, shared by the reader and the writer: an 8-byte header
// (entry count, compressed flag), then an index of 44-byte records scrambled with the key, then
// the entries' bytes at the offsets the index gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaroy {

// The key the game's six archives are packed with. The program and the archive tool both use it;
// the tool's --key overrides it.
inline constexpr char kArchiveKey[] = "tSry";

inline constexpr size_t kArchiveHeaderSize = 8;
inline constexpr size_t kArchiveIndexEntrySize = 44;
inline constexpr size_t kArchiveNameSize = 32;

struct ArchiveHeader {
    uint32_t count = 0;
    uint32_t compressed = 0;
};

// One index record as it is stored (after unscrambling).
struct ArchiveIndexRecord {
    std::array<uint8_t, kArchiveNameSize> name{};  // CP932, zero-terminated unless all 32 are used
    uint32_t decodedSize = 0;
    uint32_t storedSize = 0;
    uint32_t offset = 0;
};

void EncodeArchiveHeader(const ArchiveHeader& header, uint8_t out[kArchiveHeaderSize]);
ArchiveHeader DecodeArchiveHeader(const uint8_t in[kArchiveHeaderSize]);
void EncodeIndexRecord(const ArchiveIndexRecord& record, uint8_t out[kArchiveIndexEntrySize]);
ArchiveIndexRecord DecodeIndexRecord(const uint8_t in[kArchiveIndexEntrySize]);

// The stored name: the bytes up to the first zero, or all 32 when there is none.
std::string IndexRecordName(const ArchiveIndexRecord& record);

// Unscrambling adds key byte (i mod key length) to index byte i; scrambling subtracts it. An
// empty key leaves the bytes as they are.
void UnscrambleIndex(uint8_t* data, size_t size, std::string_view key);
void ScrambleIndex(uint8_t* data, size_t size, std::string_view key);

// Names are looked up with the ASCII capitals folded to lower case, byte by byte, trail bytes of
// two-byte characters included: archives were always looked up that way, so names that differ
// only there collide on purpose.
std::string FoldArchiveName(std::string_view name);

}  // namespace tessaroy
