// Where scripts and tables come from: the script archive in the game, a set of named buffers
// in tests and tools.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaroy {

class CArchive;

class IEntrySource {
public:
    virtual ~IEntrySource() = default;
    // The entry's size, or nothing when there is no such entry.
    virtual std::optional<uint32_t> EntrySize(const std::string& name) = 0;
    // The entry's bytes, or nothing when it cannot be read.
    virtual std::optional<std::vector<uint8_t>> ReadEntry(const std::string& name) = 0;
};

// Entries held in memory, by exact name.
class CMemoryEntrySource final : public IEntrySource {
public:
    void Add(const std::string& name, std::vector<uint8_t> bytes) {
        m_entries[name] = std::move(bytes);
    }
    void Add(const std::string& name, const std::string& bytes) {
        m_entries[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    void Remove(const std::string& name) { m_entries.erase(name); }
    std::optional<uint32_t> EntrySize(const std::string& name) override {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) return std::nullopt;
        return static_cast<uint32_t>(it->second.size());
    }
    std::optional<std::vector<uint8_t>> ReadEntry(const std::string& name) override {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::vector<uint8_t>> m_entries;
};

// The files of a folder in place of the script archive (a game's maker editing scripts without
// packing them). Names are found as the archive finds them, ignoring ASCII case; a name that
// would leave the folder is not found. A .txt or .csv file written in UTF-8 is read as the
// archive tool packs it: CP932 with CR LF; any other file as it is.
class CFolderEntrySource final : public IEntrySource {
public:
    explicit CFolderEntrySource(std::string nativeFolder) : m_folder(std::move(nativeFolder)) {}
    std::optional<uint32_t> EntrySize(const std::string& name) override;
    std::optional<std::vector<uint8_t>> ReadEntry(const std::string& name) override;
    // The folder's files as entry names (CP932).
    std::vector<std::string> Names() const;

private:
    std::string m_folder;
};

// The entries of an open archive (which must outlive this object).
class CArchiveEntrySource final : public IEntrySource {
public:
    explicit CArchiveEntrySource(CArchive& archive) : m_archive(archive) {}
    std::optional<uint32_t> EntrySize(const std::string& name) override;
    std::optional<std::vector<uint8_t>> ReadEntry(const std::string& name) override;

private:
    CArchive& m_archive;
};

}  // namespace tessaroy
