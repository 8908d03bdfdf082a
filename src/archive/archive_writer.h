// Packs named entries into an archive: the makers' tool uses it, and so do tests to build their
// fixtures. Names are stored as given (CP932 bytes), at most 31 bytes so the terminator fits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/archive_format.h"
#include "archive/lzss.h"

namespace tessaroy {

struct ArchiveEntryData {
    std::string name;  // CP932
    std::vector<uint8_t> data;
};

struct ArchiveWriteOptions {
    std::string key = kArchiveKey;  // empty: the index is stored plain
    bool compressed = true;
    LzssParse parse = LzssParse::kOptimal;
};

class CArchiveWriter {
public:
    // False (with *error set, UTF-8) when the name is empty or longer than 31 bytes.
    bool Add(std::string name, std::vector<uint8_t> data, std::string* error = nullptr);
    bool Add(std::string name, std::string_view text, std::string* error = nullptr) {
        return Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()), error);
    }

    // The whole archive file. Entries keep the order they were added in; a repeated name is
    // stored twice and the later one is what readers find.
    std::vector<uint8_t> Build(const ArchiveWriteOptions& options = {}) const;

    // Builds and writes through WriteFileAtomic (a native path). False with *error on failure.
    bool Write(const std::string& nativePath, const ArchiveWriteOptions& options = {},
               std::string* error = nullptr) const;

    size_t Size() const { return m_entries.size(); }

private:
    std::vector<ArchiveEntryData> m_entries;
};

// One-call form for fixtures: every name must be valid (at most 31 bytes, not empty).
std::vector<uint8_t> PackArchive(const std::vector<ArchiveEntryData>& entries,
                                 const ArchiveWriteOptions& options = {});

}  // namespace tessaroy
