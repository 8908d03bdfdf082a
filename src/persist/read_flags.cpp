// Building, checking, carrying over and storing the read flags.
#include "persist/read_flags.h"

#include <algorithm>
#include <cstring>

#include "core/error_log.h"
#include "core/sjis.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"
#include "script/script_data.h"
#include "script/script_text.h"

namespace tessaroy {

namespace {

// The result is an engine path with backslashes, so callers pass it through NativePath before
// touching the disk. baseFolder must already end with a backslash, as nothing is inserted before
// "sys".
std::string EnginePath(const std::string& baseFolder) {
    return baseFolder + "sys\\" + kReadFlagFileName;
}

// Copied with memcpy because p points into a byte buffer and need not be aligned. The bytes are
// taken in the machine's own order, and PutU32 writes them the same way.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutU32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

bool EndsWithCsv(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == ".csv";
}

void Box(WindowHandle owner, const char* utf8Text, std::string_view captionCp932) {
    ShowMessageBox(owner, Cp932(utf8Text), captionCp932, MB_OK);
}

}  // namespace

// The n-th match found here is the wait with ordinal n, so this count has to agree with the
// ordinals later passed to OnClickWait.
uint32_t CountClickWaits(std::string_view entryName, std::span<const uint8_t> text) {
    if (EndsWithCsv(entryName)) return 0;
    uint32_t count = 0;
    const char* p = reinterpret_cast<const char*>(text.data());
    const char* end = p + text.size();
    while (p < end) {
        if (ClickWaitAt(p, end)) ++count;
        // Moves on by whole characters, so the second byte of a double-byte character is not
        // tested as the start of a tag. The loop relies on a step of at least 1.
        p += SjisCharLen(p, end);
    }
    return count;
}

// The sum wraps at 256 and the subtraction wraps back: 200 + 100 is stored as 44, and 44 - 100
// gives 200 again. The key index runs on over the whole block and does not restart at a name. An
// empty key leaves the bytes as they are, which also keeps the modulo from dividing by zero.
void ScrambleReadFlagNames(uint8_t* bytes, size_t size, std::string_view key) {
    if (key.empty()) return;
    for (size_t j = 0; j < size; ++j)
        bytes[j] = static_cast<uint8_t>(bytes[j] + static_cast<uint8_t>(key[j % key.size()]));
}

void UnscrambleReadFlagNames(uint8_t* bytes, size_t size, std::string_view key) {
    if (key.empty()) return;
    for (size_t j = 0; j < size; ++j)
        bytes[j] = static_cast<uint8_t>(bytes[j] - static_cast<uint8_t>(key[j % key.size()]));
}

// Gives one Entry for each name, in the same order, even when the text cannot be read, so a
// failure shifts no later script.
std::vector<CReadFlags::Entry> CReadFlags::CountEntries(const std::vector<std::string>& names,
                                                        IEntrySource& source, WindowHandle owner) {
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        Entry e;
        e.name = name.substr(0, std::min(name.size(), kReadFlagNameSize));
        // Tests the uncut name: a name longer than 32 bytes has lost its extension in e.name.
        // ReadEntry gets the uncut name for the same reason.
        if (!EndsWithCsv(name)) {
            std::optional<std::vector<uint8_t>> bytes = source.ReadEntry(name);
            if (bytes) {
                e.waits = CountClickWaits(name, *bytes);
            } else {
                ErrorLog().Printf("CReadFlags: entry %s cannot be read; it counts no click waits",
                                  name.c_str());
                ShowMessageBox(owner, Cp932("既読情報がありません"), name, MB_OK);
            }
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// Lays the scripts' flags end to end, each offset being the sum of the waits before it. Waits of
// 2, 0 and 3 give offsets 0, 2 and 2 and an area of 5 bytes, all set to unread.
void CReadFlags::Build(const std::vector<Entry>& entries) {
    m_names.clear();
    m_waits.clear();
    m_offsets.clear();
    uint64_t total = 0;
    for (const Entry& e : entries) {
        // Cut again because Adopt can be given entries that did not come from CountEntries; Encode
        // copies the name into a 32-byte slot and relies on this limit.
        m_names.push_back(e.name.substr(0, std::min(e.name.size(), kReadFlagNameSize)));
        m_waits.push_back(e.waits);
        m_offsets.push_back(static_cast<uint32_t>(total));
        total += e.waits;
    }
    m_flags.assign(static_cast<size_t>(total), 0);
}

bool CReadFlags::Decode(std::span<const uint8_t> bytes, std::vector<OldEntry>& old) const {
    old.clear();
    if (bytes.size() < 4) return false;
    const uint64_t n = ReadU32(bytes.data());
    // Each entry takes 36 bytes, 32 of name and 4 of offset. In 64 bits even the largest 32-bit
    // count cannot wrap the product and slip past the size check below.
    const uint64_t tableEnd = 4 + 36 * n;
    if (tableEnd > bytes.size()) return false;  // the offsets are gone: nothing can be placed
    // A copy, since unscrambling works in place and the stored bytes are read-only here.
    std::vector<uint8_t> names(bytes.begin() + 4, bytes.begin() + 4 + 32 * n);
    UnscrambleReadFlagNames(names.data(), names.size(), m_key);
    const uint8_t* offsets = bytes.data() + 4 + 32 * n;
    const uint8_t* area = bytes.data() + tableEnd;
    const uint64_t areaSize = bytes.size() - tableEnd;
    bool whole = n == 0 || ReadU32(offsets) == 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t off = ReadU32(offsets + 4 * i);
        // The file stores no wait counts; an entry's count is the distance to the next offset, or
        // to the end of the area for the last one. Offsets 0 and 2 with an area of 5 give 2 and 3
        // waits.
        uint64_t next = i + 1 < n ? ReadU32(offsets + 4 * (i + 1)) : areaSize;
        OldEntry e;
        const char* name = reinterpret_cast<const char*>(names.data() + 32 * i);
        // A name that fills all 32 bytes has no terminating zero, so the length is bounded by the
        // slot.
        e.name.assign(name, strnlen(name, kReadFlagNameSize));
        if (off > areaSize) {
            whole = false;
            old.push_back(std::move(e));  // its flags cannot be placed
            continue;
        }
        if (next < off || next > areaSize) {
            whole = false;
            // The check above has made sure that off is not past areaSize, which std::clamp needs.
            // With off 5 and an area of 9, a next of 3 becomes 5 (no flags) and a next of 12
            // becomes 9 (four flags).
            next = std::clamp(next, off, areaSize);
        }
        // Wait k of the entry sits at off + k; the one past the area was never stored.
        for (uint64_t k = 1; k <= next - off; ++k)
            e.flags.push_back(off + k < areaSize ? area[off + k] : 0);
        old.push_back(std::move(e));
    }
    return whole;
}

// Stricter than FindScript: order and letter case count too. A script that was only moved or had
// its case changed is therefore reported as migrated, although its flags are found and carried
// over.
bool CReadFlags::Matches(const std::vector<Entry>& entries,
                         const std::vector<OldEntry>& old) const {
    if (entries.size() != old.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view name = std::string_view(entries[i].name).substr(0, kReadFlagNameSize);
        if (name != old[i].name || entries[i].waits != old[i].flags.size()) return false;
    }
    return true;
}

CReadFlags::LoadResult CReadFlags::Adopt(const std::vector<Entry>& entries,
                                         const std::vector<uint8_t>* stored) {
    // The remembered script index belongs to the old table and may mean another script in the new
    // one, so the next click wait has to look its name up again.
    m_loaded = false;
    m_protectFile = false;
    m_haveCurrentName = false;
    m_current = -1;
    if (entries.empty()) {
        Free();
        return LoadResult::kFailed;
    }
    Build(entries);
    // Must be set before the carry-over below: FindScript on a table not marked as loaded reports
    // an error and returns -1, and no flag would be kept.
    m_loaded = true;
    if (!stored) return LoadResult::kBuilt;

    std::vector<OldEntry> old;
    const bool whole = Decode(*stored, old);
    // Flags follow their script by name, so adding or removing a script moves nothing.
    for (const OldEntry& e : old) {
        int32_t i = FindScript(e.name);
        if (i < 0) continue;
        // A script that went from 5 waits to 3 keeps its first three flags; one that grew from 3
        // to 5 has waits 4 and 5 unread. Flags go by ordinal, not by the text around the wait.
        const size_t n = std::min<size_t>(e.flags.size(), m_waits[static_cast<size_t>(i)]);
        for (size_t k = 1; k <= n; ++k) {
            const size_t pos = m_offsets[static_cast<size_t>(i)] + k;
            if (pos < m_flags.size()) m_flags[pos] = e.flags[k - 1];
        }
    }
    if (!whole) return LoadResult::kDamaged;
    return Matches(entries, old) ? LoadResult::kLoaded : LoadResult::kMigrated;
}

CReadFlags::LoadResult CReadFlags::LoadReadFlags(const std::vector<Entry>& entries,
                                                 const std::string& baseFolder) {
    const std::string path = NativePath(EnginePath(baseFolder));
    if (entries.empty()) {
        Adopt(entries, nullptr);
        ErrorLog().Write("CReadFlags: the script archive lists no entries; no read flags");
        return LoadResult::kFailed;
    }
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes && FileExists(path)) {
        // There but unreadable: keep it rather than write over what it may hold.
        Adopt(entries, nullptr);
        ErrorLog().Printf("CReadFlags: %s cannot be read; it is left as it is", path.c_str());
        // Set after Adopt, which clears it. From here on SaveReadFlags refuses to write, at
        // shutdown too, until another Adopt.
        m_protectFile = true;
        return LoadResult::kDamaged;
    }
    // An existing file of zero bytes is not the same as no file: it is passed on as stored bytes,
    // fails in Decode and comes back as kDamaged.
    const LoadResult result = Adopt(entries, bytes ? &*bytes : nullptr);
    switch (result) {
        case LoadResult::kLoaded:
        case LoadResult::kFailed:
            return result;
        case LoadResult::kBuilt:
            break;
        case LoadResult::kMigrated:
            ShowMessageBox(m_owner, Cp932("既読情報が変更されておりますので\r\n変更処理を行います"),
                           Cp932("既読情報チェック"), MB_OK);
            break;
        // Adopt reports damage only when it was given stored bytes, so bytes holds a value here.
        case LoadResult::kDamaged: {
            const std::string bad = path + ".bad";
            ErrorLog().Printf(
                "CReadFlags: %s is damaged (%zu bytes); kept as %s, the readable "
                "flags carried over",
                path.c_str(), bytes->size(), bad.c_str());
            // The copy has to be on disk before the save below replaces the damaged file. If it
            // cannot be written, the save is skipped and the original stays the sole copy.
            if (!WriteFileAtomic(bad, bytes->data(), bytes->size())) {
                ErrorLog().Printf("CReadFlags: %s cannot be written; %s is left as it is",
                                  bad.c_str(), path.c_str());
                m_protectFile = true;
                return result;
            }
            break;
        }
    }
    // Written once, after whatever was carried over.
    if (!SaveReadFlags(baseFolder))
        ErrorLog().Printf("CReadFlags: %s cannot be written", path.c_str());
    return result;
}

// Layout for two scripts with waits 2 and 3: count at byte 0, names at 4, offsets at 68, flags at
// 76, 81 bytes in all. Decode depends on exactly this order.
std::vector<uint8_t> CReadFlags::Encode() const {
    const size_t n = m_names.size();
    std::vector<uint8_t> out(4 + 36 * n + m_flags.size(), 0);
    PutU32(out.data(), static_cast<uint32_t>(n));
    uint8_t* names = out.data() + 4;
    for (size_t i = 0; i < n; ++i)
        std::memcpy(names + 32 * i, m_names[i].data(), m_names[i].size());
    // Runs over the zero padding as well as the names, so Decode must unscramble the full block
    // before it looks for the end of a name.
    ScrambleReadFlagNames(names, 32 * n, m_key);
    for (size_t i = 0; i < n; ++i) PutU32(out.data() + 4 + 32 * n + 4 * i, m_offsets[i]);
    if (!m_flags.empty()) std::memcpy(out.data() + 4 + 36 * n, m_flags.data(), m_flags.size());
    return out;
}

bool CReadFlags::SaveReadFlags(const std::string& baseFolder) const {
    if (!m_loaded) return false;
    const std::string path = NativePath(EnginePath(baseFolder));
    if (m_protectFile) {
        ErrorLog().Printf("CReadFlags: %s could not be read at start-up and is not written over",
                          path.c_str());
        return false;
    }
    if (!MakeDirectories(NativePath(baseFolder + "sys"))) return false;
    std::vector<uint8_t> bytes = Encode();
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

void CReadFlags::Free() {
    m_loaded = false;
    m_names.clear();
    m_waits.clear();
    m_offsets.clear();
    m_flags.clear();
    m_haveCurrentName = false;
    m_current = -1;
}

// The log gets a line on every call; the box is shown once in the life of the store, as Free and
// Adopt do not clear the mark.
void CReadFlags::NotLoaded() const {
    ErrorLog().Write("CReadFlags: no read-flag table");
    // Once: a box at every click wait would stop the story at each page.
    if (m_toldNotLoaded) return;
    m_toldNotLoaded = true;
    Box(m_owner, "既読情報が設定されていません", "ERROR");
}

int32_t CReadFlags::FindScript(std::string_view name) const {
    if (!m_loaded) {
        NotLoaded();
        return -1;
    }
    for (size_t i = 0; i < m_names.size(); ++i)
        if (AsciiEqualNoCase(m_names[i], name)) return static_cast<int32_t>(i);
    return -1;
}

// Negative scripts and ordinals below 1 are turned away before the casts to unsigned, which would
// make them huge. With offsets 0 and 2 and an area of 5, wait 1 of script 1 is at 3, while its
// wait 3 would be at 5, outside the area, and gets no position.
std::optional<size_t> CReadFlags::FlagPos(int32_t script, int32_t ordinal) const {
    if (script < 0 || static_cast<size_t>(script) >= m_names.size() || ordinal < 1 ||
        static_cast<uint32_t>(ordinal) > m_waits[static_cast<size_t>(script)])
        return std::nullopt;
    const size_t pos =
        static_cast<size_t>(m_offsets[static_cast<size_t>(script)]) + static_cast<size_t>(ordinal);
    if (pos >= m_flags.size()) return std::nullopt;
    return pos;
}

std::optional<uint8_t> CReadFlags::GetFlag(int32_t script, int32_t ordinal) const {
    if (!m_loaded) {
        NotLoaded();
        return std::nullopt;
    }
    std::optional<size_t> pos = FlagPos(script, ordinal);
    if (!pos) return std::nullopt;
    return m_flags[*pos];
}

// Changes the table in memory; the file follows at the next SaveReadFlags.
bool CReadFlags::SetFlag(int32_t script, int32_t ordinal, uint8_t value) {
    if (!m_loaded) {
        NotLoaded();
        return false;
    }
    std::optional<size_t> pos = FlagPos(script, ordinal);
    if (!pos) return false;
    m_flags[*pos] = value;
    return true;
}

void CReadFlags::OnClickWait(std::string_view scriptName, int32_t ordinal) {
    m_ordinal = ordinal;
    // Cleared before anything can fail, so a missing table or an unknown script makes the page
    // count as unread.
    m_pageWasRead = false;
    if (!m_loaded) {
        NotLoaded();
        return;
    }
    // A failed lookup is remembered as well: m_current stays -1 and the box is not repeated at
    // each wait of the same script, while GetFlag and SetFlag turn the -1 away.
    if (!m_haveCurrentName || scriptName != m_currentName) {
        m_currentName.assign(scriptName);
        m_haveCurrentName = true;
        m_current = FindScript(scriptName);
        if (m_current < 0) {
            ErrorLog().Printf("CReadFlags: script %s is not in the read-flag table",
                              m_currentName.c_str());
            Box(m_owner, "既読ファイル名が検索できませんでした", "ERROR");
        }
    }
    // The old value is read before it is set: the first visit leaves m_pageWasRead false and
    // stores 1, the second finds the 1 and reports the page as read.
    std::optional<uint8_t> flag = GetFlag(m_current, ordinal);
    if (flag && *flag != 0) {
        m_pageWasRead = true;
        return;
    }
    SetFlag(m_current, ordinal, 1);
}

void CReadFlags::OnClickWait(const CScriptData& data) {
    OnClickWait(data.ScriptName(), data.CurrentKwOrdinal());
}

CReadFlags::LoadResult LoadReadFlagsAtStartUp(CReadFlags& flags,
                                              const std::vector<std::string>& entryNames,
                                              IEntrySource& source, const std::string& baseFolder,
                                              WindowHandle owner) {
    // Needed before LoadReadFlags, which shows its migration box over m_owner.
    flags.SetOwnerWindow(owner);
    std::vector<CReadFlags::Entry> entries = CReadFlags::CountEntries(entryNames, source, owner);
    CReadFlags::LoadResult result = flags.LoadReadFlags(entries, baseFolder);
    if (result == CReadFlags::LoadResult::kDamaged || result == CReadFlags::LoadResult::kFailed)
        Box(owner, "既読が初期化されていません", "ERROR");
    return result;
}

std::unique_ptr<CReadFlags> StartReadFlags(CScriptData& data, WindowHandle owner) {
    auto flags = std::make_unique<CReadFlags>();
    flags->SetOwnerWindow(owner);
    // The hook keeps a plain pointer. It stays valid when the unique_ptr is moved, as the store
    // itself does not move, but the hook must be taken out before the store is freed;
    // StopReadFlags does so.
    CReadFlags* store = flags.get();
    data.SetClickWaitHook([store](CScriptData& d) { store->OnClickWait(d); });
    return flags;
}

void StopReadFlags(std::unique_ptr<CReadFlags>& flags, CScriptData& data,
                   const std::string& baseFolder) {
    // A second call ends here, since the first one leaves flags null.
    if (!flags) return;
    if (flags->Loaded() && !flags->SaveReadFlags(baseFolder))
        ErrorLog().Write("CReadFlags: the read flags could not be saved at shutdown");
    // Comes before the reset, or a later click wait would call into a freed store.
    data.SetClickWaitHook(nullptr);
    flags.reset();
}

}  // namespace tessaroy
