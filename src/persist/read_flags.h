// The read-flag store: one byte per click wait of every script in the script archive, kept
// across games and runs in "sys\kidoku.dat" so that skipping can stop at text not yet read.
// The table follows the archive: when the scripts change, stored flags are carried over script
// by script (matched by name) and the file is rewritten once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace tessaroy {

class IEntrySource;
class CScriptData;

// The key the script names of the read-flag file are scrambled with (four ASCII characters;
// key character j mod 4 is added to name byte j).
inline constexpr char kReadFlagKey[] = "kDk9";
inline constexpr const char* kReadFlagFileName = "kidoku.dat";
inline constexpr size_t kReadFlagNameSize = 32;

// The click waits the table gives an entry: none for a ".csv" name (case-sensitive), else the
// number of single-byte "<" directly followed by "KW>" in the raw text (comments included).
uint32_t CountClickWaits(std::string_view entryName, std::span<const uint8_t> text);

// Adds (scramble) or subtracts (unscramble) key character j mod 4 to byte j.
void ScrambleReadFlagNames(uint8_t* bytes, size_t size, std::string_view key);
void UnscrambleReadFlagNames(uint8_t* bytes, size_t size, std::string_view key);

class CReadFlags {
public:
    // What LoadReadFlags found.
    enum class LoadResult : int32_t {
        kLoaded = 0,    // the file matched the archive and is used as it is
        kBuilt = 1,     // no file: a new table, written
        kMigrated = 2,  // the scripts changed: flags carried over, the file rewritten
        kDamaged = 3,   // the file could not be parsed whole: what could be read was carried
                        // over, the file kept beside as "kidoku.dat.bad"
        kFailed = 4,    // no table (no script entries): flags are neither read nor stored
    };

    // One entry of the table as the archive gives it.
    struct Entry {
        std::string name;  // at most 32 bytes (CP932)
        uint32_t waits = 0;
    };

    CReadFlags() = default;

    void SetOwnerWindow(WindowHandle owner) { m_owner = owner; }
    void SetKey(std::string key) { m_key = std::move(key); }

    // The entries of the script archive in its name order, each read from source to count
    // its click waits. An entry that cannot be read counts none (after its message).
    static std::vector<Entry> CountEntries(const std::vector<std::string>& names,
                                           IEntrySource& source, WindowHandle owner);

    // Reads "sys\kidoku.dat" under baseFolder (an engine path ending with a backslash) and
    // checks it against entries; builds, migrates and rewrites as needed.
    LoadResult LoadReadFlags(const std::vector<Entry>& entries, const std::string& baseFolder);
    // The same without the disk: the table from the stored bytes (null: there is no file).
    LoadResult Adopt(const std::vector<Entry>& entries, const std::vector<uint8_t>* stored);
    // Writes the table atomically ("sys\" created first). False, and the old file untouched,
    // when it cannot be written or when there is no table.
    bool SaveReadFlags(const std::string& baseFolder) const;
    // Back to no table.
    void Free();

    bool Loaded() const { return m_loaded; }
    int32_t EntryCount() const { return static_cast<int32_t>(m_names.size()); }
    const std::string& EntryName(int32_t i) const { return m_names[static_cast<size_t>(i)]; }
    uint32_t Offset(int32_t i) const { return m_offsets[static_cast<size_t>(i)]; }
    size_t FlagAreaSize() const { return m_flags.size(); }

    // Index of the first entry equal to name ignoring case, or -1.
    int32_t FindScript(std::string_view name) const;
    // The flag of the ordinal-th click wait (counted from 1) of a script; nothing when the
    // table is not loaded or the place lies outside the script's flags or the flag area.
    std::optional<uint8_t> GetFlag(int32_t script, int32_t ordinal) const;
    bool SetFlag(int32_t script, int32_t ordinal, uint8_t value);

    // A click wait was reached: makes the script current (looked up when its name changed),
    // marks the wait as read and notes whether it had been read before.
    void OnClickWait(std::string_view scriptName, int32_t ordinal);
    void OnClickWait(const CScriptData& data);
    // Whether the page at the current click wait had been read before (read-skip and the read
    // colour consult it); a loaded game counts its page as read.
    bool PageWasRead() const { return m_pageWasRead; }
    void SetPageWasRead(bool read) { m_pageWasRead = read; }
    int32_t CurrentScript() const { return m_current; }
    int32_t CurrentOrdinal() const { return m_ordinal; }

    // The stored form: count, scrambled names, offsets, flags.
    std::vector<uint8_t> Encode() const;

private:
    struct OldEntry {
        std::string name;
        std::vector<uint8_t> flags;  // flags of waits 1..n
    };
    // Parses a stored table as far as it can; false when it is not whole (bad count, sizes or
    // offsets), in which case old holds the entries that could be read.
    bool Decode(std::span<const uint8_t> bytes, std::vector<OldEntry>& old) const;
    void Build(const std::vector<Entry>& entries);
    bool Matches(const std::vector<Entry>& entries, const std::vector<OldEntry>& old) const;
    std::optional<size_t> FlagPos(int32_t script, int32_t ordinal) const;
    void NotLoaded() const;

    std::string m_key = kReadFlagKey;
    WindowHandle m_owner = nullptr;
    bool m_loaded = false;
    // The file on disk could not be read or kept: it is never written over in this run.
    bool m_protectFile = false;
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_waits;
    std::vector<uint32_t> m_offsets;
    std::vector<uint8_t> m_flags;

    std::string m_currentName;
    bool m_haveCurrentName = false;
    int32_t m_current = -1;
    int32_t m_ordinal = 0;
    bool m_pageWasRead = false;
    mutable bool m_toldNotLoaded = false;
};

// Start-up: an empty store, marked by every click wait of the script data from now on.
std::unique_ptr<CReadFlags> StartReadFlags(CScriptData& data, WindowHandle owner);
// Start-up, once the system data is loaded: the table from the script archive's entries. A
// failure shows "既読が初期化されていません" (caption "ERROR") and the game goes on.
CReadFlags::LoadResult LoadReadFlagsAtStartUp(CReadFlags& flags,
                                              const std::vector<std::string>& entryNames,
                                              IEntrySource& source, const std::string& baseFolder,
                                              WindowHandle owner);
// Shutdown: the table saved (when there is one), the click waits unhooked, the store freed.
void StopReadFlags(std::unique_ptr<CReadFlags>& flags, CScriptData& data,
                   const std::string& baseFolder);

}  // namespace tessaroy
