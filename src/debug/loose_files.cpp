// Scripts and tables from the debug settings' folder.
#include "debug/loose_files.h"

#include "platform/file_system.h"

namespace tessaroy {

namespace {

// Sorts entry names between two folder sources by their ending: a name ending in ".csv" goes to
// the tables, any other name to the scripts. Size and read requests both pass through For, so they
// agree on the folder.
bool IsTable(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".csv";
}

}  // namespace

// The subfolder name is simply appended: "dev\" gives "dev\script", while "dev" would give
// "devscript".
CLooseFilesSource::CLooseFilesSource(const std::string& folder)
    : m_scripts(NativePath(folder + "script")), m_tables(NativePath(folder + "csv")) {}

IEntrySource& CLooseFilesSource::For(const std::string& name) {
    if (IsTable(name)) return m_tables;
    return m_scripts;
}

std::optional<uint32_t> CLooseFilesSource::EntrySize(const std::string& name) {
    return For(name).EntrySize(name);
}

std::optional<std::vector<uint8_t>> CLooseFilesSource::ReadEntry(const std::string& name) {
    return For(name).ReadEntry(name);
}

// Scripts come first, and a name present in both folders is listed twice.
std::vector<std::string> CLooseFilesSource::Names() const {
    std::vector<std::string> names = m_scripts.Names();
    for (std::string& n : m_tables.Names()) names.push_back(std::move(n));
    return names;
}

}  // namespace tessaroy
