// A packed archive: a header, an index of 44-byte entries scrambled with a short text key, and
// the entries' data, optionally LZSS-compressed. The index is read once at open; each read
// opens the file again and reads exactly the entry's stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaroy {

class CArchive {
public:
    CArchive() = default;
    virtual ~CArchive() = default;

    // Stored for the next Open.
    void SetKey(std::string key);
    const std::string& Key() const { return m_key; }

    // 1 opened; 0 the file could not be opened or is not a valid archive. fileName is an engine
    // path (CP932).
    [[nodiscard]] int32_t Open(const std::string& fileName);

    // 1 found (size = decoded size); 0 not found (size = 0).
    [[nodiscard]] int32_t GetSize(const std::string& name, uint32_t* size) const;

    // 1 read; 0 not found, the file could not be read, or the entry is corrupt.
    // destSize must be at least the entry's decoded size.
    [[nodiscard]] int32_t Read(const std::string& name, void* dest, size_t destSize);

    // GetSize, allocate, Read in one call.
    std::optional<std::vector<uint8_t>> ReadAll(const std::string& name);

    bool Opened() const { return m_opened != 0; }
    const std::string& Path() const { return m_path; }
    uint32_t EntryCount() const { return m_count; }
    bool Compressed() const { return m_compressed != 0; }

    struct Entry {
        std::string name;  // as stored (CP932)
        uint32_t decodedSize = 0;
        uint32_t storedSize = 0;
        uint32_t offset = 0;
        uint32_t index = 0;  // position in the index
    };
    // The live entries in name order (for tools).
    std::vector<Entry> Entries() const;

    // One line for each index entry the last Open refused as corrupt (UTF-8; also written to
    // the error log). Such an entry is never found.
    const std::vector<std::string>& Problems() const { return m_problems; }

private:
    struct Slot {
        Entry entry;
        bool corrupt = false;
    };
    const Slot* Find(const std::string& name) const;
    void Problem(const std::string& operation, const std::string& entryName,
                 const std::string& what);

    std::string m_path;
    std::string m_key;
    uint32_t m_compressed = 0;
    uint32_t m_count = 0;
    int32_t m_opened = 0;
    std::map<std::string, Slot> m_index;
    std::vector<std::string> m_problems;
};

}  // namespace tessaroy
