// Scripts and tables read from the script archive.
#include "archive/archive.h"
#include "script/entry_source.h"

namespace tessaroy {

std::optional<uint32_t> CArchiveEntrySource::EntrySize(const std::string& name) {
    uint32_t size = 0;
    if (m_archive.GetSize(name, &size) != 1) return std::nullopt;
    return size;
}

std::optional<std::vector<uint8_t>> CArchiveEntrySource::ReadEntry(const std::string& name) {
    return m_archive.ReadAll(name);
}

}  // namespace tessaroy
