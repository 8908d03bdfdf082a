// Scripts and tables read from a folder of loose files.
#include <algorithm>

#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"

namespace tessaroy {

namespace {

bool Unsafe(const std::string& name) {
    return name.empty() || name.find_first_of("/\\:") != std::string::npos ||
           name.find("..") != std::string::npos;
}

bool IsText(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".txt" || ext == ".csv";
}

}  // namespace

std::optional<std::vector<uint8_t>> CFolderEntrySource::ReadEntry(const std::string& name) {
    if (Unsafe(name)) return std::nullopt;
    // Entry names are CP932; the folder's file names are UTF-8. NativePath finds the file
    // whatever the case of its name.
    std::optional<std::vector<uint8_t>> bytes =
        ReadWholeFile(NativePath(Utf8ToCp932(m_folder).value_or(m_folder) + "\\" + name));
    if (!bytes || !IsText(name)) return bytes;
    // CP932 with its Japanese is never valid UTF-8: such a file is the game's own already.
    std::optional<std::string> text = SourceTextToGameText(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!text) return bytes;
    return std::vector<uint8_t>(text->begin(), text->end());
}

std::optional<uint32_t> CFolderEntrySource::EntrySize(const std::string& name) {
    std::optional<std::vector<uint8_t>> bytes = ReadEntry(name);
    if (!bytes) return std::nullopt;
    return static_cast<uint32_t>(bytes->size());
}

std::vector<std::string> CFolderEntrySource::Names() const {
    std::vector<std::string> names;
    for (const std::string& file : ListRegularFiles(m_folder))
        if (std::optional<std::string> n = Utf8ToCp932(file)) names.push_back(*n);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tessaroy
