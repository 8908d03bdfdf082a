// A small key=value text file of start-up settings ("setting.ini"): lines end with CR (an LF
// right after it belongs to the line end), spaces and tabs are dropped everywhere, "//" starts a
// comment line, a line splits at its first "=", and the first occurrence of a key wins.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tessaroy {

class CSettingFile {
public:
    CSettingFile() = default;
    virtual ~CSettingFile() = default;

    // 1 read and parsed; 0 the file could not be opened or read. An engine path (CP932). The
    // keys are added to those already held.
    int32_t Load(const std::string& path);
    // The value; an absent key is added with an empty value, which is returned.
    std::string Get(const std::string& key);
    void Set(const std::string& key, const std::string& value);
    // 1 written; 0 the file could not be written (the old file is then untouched). One line per
    // key in ascending byte order: key "=" value CR LF.
    int32_t Save(const std::string& path) const;
    void Clear() { m_values.clear(); }

    // The parser and the writer without a file.
    void Parse(std::string_view text);
    std::string Serialize() const;
    const std::map<std::string, std::string>& Values() const { return m_values; }

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace tessaroy
