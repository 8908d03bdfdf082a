// Building archive files.
#include "archive/archive_writer.h"

#include <cstring>
#include <stdexcept>

#include "platform/file_system.h"

namespace tessaroy {

// Collects named entries and lays them out as one archive image in memory. Add is the gate: it
// enforces the limits of the fixed-size records, so Build can copy names and narrow entry sizes
// without checking again. Build leaves the entries unchanged and can be repeated with other
// options. Write turns its size exception into a false return, while PackArchive lets it through
// and also throws for a rejected entry.
bool CArchiveWriter::Add(std::string name, std::vector<uint8_t> data, std::string* error) {
    if (name.empty() || name.size() > kArchiveNameSize - 1) {
        if (error)
            *error = name.empty()
                         ? "an entry name is empty"
                         : "entry name \"" + name + "\" is " + std::to_string(name.size()) +
                               " bytes long; at most 31 bytes fit";
        return false;
    }
    if (data.size() > UINT32_MAX) {
        if (error) *error = "entry \"" + name + "\" is larger than 4 GiB";
        return false;
    }
    m_entries.push_back({std::move(name), std::move(data)});
    return true;
}

std::vector<uint8_t> CArchiveWriter::Build(const ArchiveWriteOptions& options) const {
    const size_t indexSize = m_entries.size() * kArchiveIndexEntrySize;
    // Header and index space comes first, so out.size() is always the next entry's offset from the
    // file's start: with two entries the first data lands at 8 + 2 * 44 = 96.
    std::vector<uint8_t> out(kArchiveHeaderSize + indexSize);
    EncodeArchiveHeader({static_cast<uint32_t>(m_entries.size()), options.compressed ? 1u : 0u},
                        out.data());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ArchiveEntryData& e = m_entries[i];
        ArchiveIndexRecord r;
        // Add's limit leaves at least one byte of the zero-filled array untouched, which serves as
        // the terminator.
        std::memcpy(r.name.data(), e.name.data(), e.name.size());
        r.decodedSize = static_cast<uint32_t>(e.data.size());
        r.offset = static_cast<uint32_t>(out.size());
        // An offset that wrapped in the cast above is never encoded, because this throws first.
        if (out.size() > UINT32_MAX) throw std::length_error("archive larger than 4 GiB");
        if (options.compressed) {
            std::vector<uint8_t> packed = LzssEncode(e.data.data(), e.data.size(), options.parse);
            // An entry always takes at least one byte: a stored size of 0 marks an empty slot.
            if (packed.empty()) packed.push_back(0);
            r.storedSize = static_cast<uint32_t>(packed.size());
            out.insert(out.end(), packed.begin(), packed.end());
        } else {
            r.storedSize = static_cast<uint32_t>(e.data.size());
            out.insert(out.end(), e.data.begin(), e.data.end());
        }
        // The address is computed anew because the inserts above may have reallocated out.
        EncodeIndexRecord(r, out.data() + kArchiveHeaderSize + i * kArchiveIndexEntrySize);
    }
    // The check in the loop precedes each entry's bytes, so the last entry's growth is caught only
    // here.
    if (out.size() > UINT32_MAX) throw std::length_error("archive larger than 4 GiB");
    ScrambleIndex(out.data() + kArchiveHeaderSize, indexSize, options.key);
    return out;
}

bool CArchiveWriter::Write(const std::string& nativePath, const ArchiveWriteOptions& options,
                           std::string* error) const {
    std::vector<uint8_t> bytes;
    try {
        bytes = Build(options);
    } catch (const std::length_error&) {
        if (error) *error = nativePath + ": the archive would be larger than 4 GiB";
        return false;
    }
    if (!WriteFileAtomic(nativePath, bytes.data(), bytes.size())) {
        if (error) *error = nativePath + ": cannot write the file";
        return false;
    }
    return true;
}

std::vector<uint8_t> PackArchive(const std::vector<ArchiveEntryData>& entries,
                                 const ArchiveWriteOptions& options) {
    CArchiveWriter writer;
    for (const ArchiveEntryData& e : entries) {
        std::string error;
        if (!writer.Add(e.name, e.data, &error)) throw std::invalid_argument(error);
    }
    return writer.Build(options);
}

}  // namespace tessaroy
