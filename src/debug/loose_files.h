// The debug settings' loose files: scripts from the folder's "script" subfolder and data tables
// (".csv") from its "csv" subfolder, read as the --scripts folder reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/entry_source.h"

namespace tessaroy {

class CLooseFilesSource final : public IEntrySource {
public:
    // folder: an engine path ending with a backslash.
    explicit CLooseFilesSource(const std::string& folder);
    std::optional<uint32_t> EntrySize(const std::string& name) override;
    std::optional<std::vector<uint8_t>> ReadEntry(const std::string& name) override;
    // The scripts' and the tables' names (CP932).
    std::vector<std::string> Names() const;

private:
    IEntrySource& For(const std::string& name);
    CFolderEntrySource m_scripts, m_tables;
};

}  // namespace tessaroy
