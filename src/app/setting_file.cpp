// Reading and writing the settings file.
#include "app/setting_file.h"

#include "platform/file_system.h"

namespace tessaroy {

// Holds settings in a sorted map that Load fills through Parse and Save writes out through
// Serialize. Parse keeps a value already held, while Set replaces it, so loading a second file
// only adds keys that are absent. Comment lines and lines without a value never enter the map and
// are therefore gone after a save.
int32_t CSettingFile::Load(const std::string& path) {
    auto bytes = ReadWholeFile(NativePath(path));
    if (!bytes) return 0;
    Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return 1;
}

void CSettingFile::Parse(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line;
        line.reserve(end - pos);
        // Tabs and spaces are single bytes that no CP932 trail byte can equal.
        for (char c : text.substr(pos, end - pos))
            if (c != ' ' && c != '\t') line += c;
        // A last line without CR puts pos one past the end of the text; the size tests below and
        // in the loop condition allow for that.
        pos = end + 1;
        if (end < text.size() && pos < text.size() && text[pos] == '\n') ++pos;

        if (line.empty() || line.compare(0, 2, "//") == 0) continue;
        const size_t eq = line.find('=');
        // "a=" is ignored, and "a=b=c" gives key "a" the value "b=c".
        if (eq == std::string::npos || eq + 1 == line.size()) continue;
        m_values.emplace(line.substr(0, eq), line.substr(eq + 1));  // the first one stays
    }
}

std::string CSettingFile::Get(const std::string& key) {
    // The lookup inserts an absent key, so a later Parse cannot fill it, and Save writes it as
    // "key=".
    return m_values[key];
}

void CSettingFile::Set(const std::string& key, const std::string& value) {
    m_values[key] = value;
}

std::string CSettingFile::Serialize() const {
    std::string out;
    for (const auto& [key, value] : m_values) out += key + "=" + value + "\r\n";
    return out;
}

int32_t CSettingFile::Save(const std::string& path) const {
    const std::string text = Serialize();
    return WriteFileAtomic(NativePath(path), text.data(), text.size()) ? 1 : 0;
}

}  // namespace tessaroy
