// Reading packed archives. Everything in the file is checked against the file's size before it
// is used, in 64-bit arithmetic: a corrupt entry is refused at open (never found, one error-log
// line), and a read never goes outside the entry's bytes or the caller's buffer.
#include "archive/archive.h"

#include <cinttypes>
#include <memory>

#include "archive/archive_format.h"
#include "archive/lzss.h"
#include "core/error_log.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace tessaroy {

namespace {

// Opens packed archives and reads entries out of them by name. Open decodes the header,
// unscrambles and checks the index, and builds a map from folded names to entries; reads find
// their entry there and open the file again, so no handle stays open between calls. GetSize, Read
// and ReadAll share Find, which hides corrupt and empty entries. SetKey has to come before Open,
// because the key is applied only while the index is loaded.
bool OpenForReading(InputFile& f, const std::string& enginePath) {
    return f.Open(NativePath(enginePath));
}

// The player sees this for an archive file that is missing: its path, then the notice.
void ReportMissingFile(const std::string& enginePath) {
    // If the text cannot be converted, the box still shows the path on its own.
    static const std::string notice = Utf8ToCp932("ファイルが見当たりません\n").value_or("");
    ShowMessageBox(nullptr, enginePath + notice, std::string_view(), MB_OK);
}

constexpr size_t kLoggedProblems = 20;

}  // namespace

void CArchive::SetKey(std::string key) {
    m_key = std::move(key);
}

void CArchive::Problem(const std::string& operation, const std::string& entryName,
                       const std::string& what) {
    // m_path names the archive in the line, which is why Open sets it before its first check.
    // Paths and entry names are CP932 and are converted for the UTF-8 log.
    std::string line = "CArchive::" + operation + ": " + Cp932ToUtf8(m_path);
    if (!entryName.empty()) line += ": entry \"" + Cp932ToUtf8(entryName) + "\"";
    line += ": " + what;
    // A wrong key makes every entry look damaged: log the first few, then only the count.
    if (operation == "Open") {
        // The line is stored before the limit is tested, so Problems() holds the complete list
        // even when the log does not.
        m_problems.push_back(line);
        if (m_problems.size() > kLoggedProblems) return;
    }
    ErrorLog().Write(line);
}

int32_t CArchive::Open(const std::string& fileName) {
    InputFile f;
    // A file that cannot be opened leaves the object untouched, so an archive opened earlier
    // remains usable. The failures further down come after the reset and leave the archive closed
    // with an empty index.
    if (!OpenForReading(f, fileName)) {
        ReportMissingFile(fileName);
        return 0;
    }
    m_index.clear();
    m_problems.clear();
    m_opened = 0;
    m_count = 0;
    m_compressed = 0;
    // Named in the messages below; kept only when the open succeeds.
    const std::string previousPath = m_path;
    m_path = fileName;

    // Reports while m_path still names the new file, then restores the old path. m_opened is
    // already 0 and stays so.
    auto fail = [&](const std::string& what) {
        Problem("Open", "", what);
        m_path = previousPath;
        return 0;
    };

    const std::optional<uint64_t> size = f.RegularFileSize();
    if (!size) return fail("not a readable file");
    const uint64_t fileSize = *size;

    uint8_t headerBytes[kArchiveHeaderSize];
    if (fileSize < kArchiveHeaderSize || !f.ReadExactly(headerBytes, sizeof headerBytes))
        return fail("shorter than the header");
    const ArchiveHeader header = DecodeArchiveHeader(headerBytes);
    // The count is widened first because 32 bits could overflow: 4294967295 entries of 44 bytes
    // come to 188978560980. Comparing the result with the file size before allocating keeps a
    // damaged count from requesting a huge buffer.
    const uint64_t indexSize = uint64_t{header.count} * kArchiveIndexEntrySize;
    if (kArchiveHeaderSize + indexSize > fileSize) {
        char what[128];
        std::snprintf(what, sizeof what,
                      "the index of %" PRIu32 " entries runs past the end of the file (%" PRIu64
                      " bytes)",
                      header.count, fileSize);
        return fail(what);
    }
    std::vector<uint8_t> index(static_cast<size_t>(indexSize));
    if (!f.ReadExactly(index.data(), index.size())) return fail("the index cannot be read");
    f.Close();

    // The records are readable only after this step. A wrong key raises no error here; it shows up
    // as implausible sizes and offsets in the checks below.
    UnscrambleIndex(index.data(), index.size(), m_key);

    const bool compressed = header.compressed != 0;
    for (uint32_t i = 0; i < header.count; ++i) {
        const ArchiveIndexRecord r =
            DecodeIndexRecord(index.data() + size_t{i} * kArchiveIndexEntrySize);
        Slot slot;
        slot.entry.name = IndexRecordName(r);
        slot.entry.decodedSize = r.decodedSize;
        slot.entry.storedSize = r.storedSize;
        slot.entry.offset = r.offset;
        slot.entry.index = i;
        // An entry without stored bytes skips the checks but still enters the map, where it hides
        // an earlier entry of the same name.
        if (r.storedSize > 0) {
            char what[160];
            // An empty text means that the entry passed; the first check that fails fills it in.
            what[0] = 0;
            // With a file of 1000 bytes, offset 900 and stored size 200 reach 1100, so the entry
            // is refused. The 64-bit sum cannot wrap round to a small value.
            if (uint64_t{r.offset} + r.storedSize > fileSize) {
                std::snprintf(what, sizeof what,
                              "offset %" PRIu32 " + stored size %" PRIu32
                              " runs past the end of the file (%" PRIu64 " bytes)",
                              r.offset, r.storedSize, fileSize);
            } else if (!compressed && r.decodedSize != r.storedSize) {
                std::snprintf(what, sizeof what,
                              "decoded size %" PRIu32 " differs from stored size %" PRIu32
                              " in an uncompressed archive",
                              r.decodedSize, r.storedSize);
            } else if (compressed && r.decodedSize > LzssMaxDecodedSize(r.storedSize)) {
                // This bound also limits what ReadAll allocates, since its buffer size comes
                // straight from the decoded size.
                std::snprintf(what, sizeof what,
                              "decoded size %" PRIu32 " is more than %" PRIu32
                              " stored bytes can hold",
                              r.decodedSize, r.storedSize);
            }
            if (what[0]) {
                // The slot is kept, not dropped, so a corrupt later entry makes its name
                // unfindable even if an earlier one was intact.
                slot.corrupt = true;
                Problem("Open", slot.entry.name, what);
            }
        }
        // A later entry of the same name replaces the earlier one, as the packer intended.
        m_index[FoldArchiveName(slot.entry.name)] = std::move(slot);
    }

    // With 25 problems, 20 are logged one by one and this line reports 5 more. Damaged entries
    // alone do not make Open fail.
    if (m_problems.size() > kLoggedProblems)
        ErrorLog().Write("CArchive::Open: " + Cp932ToUtf8(m_path) + ": " +
                         std::to_string(m_problems.size() - kLoggedProblems) +
                         " more damaged entries");
    m_compressed = header.compressed;
    m_count = header.count;
    m_opened = 1;
    return 1;
}

const CArchive::Slot* CArchive::Find(const std::string& name) const {
    // Names are folded as in Open, so letter case in A to Z does not matter. The returned pointer
    // refers into m_index and must not be kept across another Open.
    auto it = m_index.find(FoldArchiveName(name));
    if (it == m_index.end() || it->second.corrupt || it->second.entry.storedSize == 0)
        return nullptr;
    return &it->second;
}

int32_t CArchive::GetSize(const std::string& name, uint32_t* size) const {
    const Slot* slot = Find(name);
    // size may be null when only the existence of the entry is of interest.
    if (size) *size = slot ? slot->entry.decodedSize : 0;
    return slot ? 1 : 0;
}

int32_t CArchive::Read(const std::string& name, void* dest, size_t destSize) {
    const Slot* slot = Find(name);
    if (!slot) return 0;
    const Entry& e = slot->entry;
    // A larger buffer is accepted, and a null one only for a decoded size of 0.
    if (destSize < e.decodedSize || (!dest && e.decodedSize > 0)) {
        Problem("Read", e.name, "the destination is smaller than the entry");
        return 0;
    }
    InputFile f;
    if (!OpenForReading(f, m_path)) {
        ReportMissingFile(m_path);
        return 0;
    }
    // The file may have changed since it was opened; a short read is an error, not garbage.
    if (!f.Seek(e.offset)) {
        Problem("Read", e.name, "cannot seek to the entry");
        return 0;
    }
    if (!m_compressed) {
        // Reading the stored size into dest stays within the tested buffer, because Open refuses
        // entries of an uncompressed archive whose two sizes differ.
        if (!f.ReadExactly(dest, e.storedSize)) {
            Problem("Read", e.name, "the file ends inside the entry");
            return 0;
        }
        return 1;
    }
    // Compressed bytes go through a separate buffer, as dest is only known to hold the decoded
    // data. After a failed read, the contents of dest must not be used.
    std::vector<uint8_t> work(e.storedSize);
    if (!f.ReadExactly(work.data(), work.size())) {
        Problem("Read", e.name, "the file ends inside the entry");
        return 0;
    }
    f.Close();
    if (!LzssDecode(work.data(), work.size(), static_cast<uint8_t*>(dest), e.decodedSize)) {
        Problem("Read", e.name, "the compressed data ends before the decoded size");
        return 0;
    }
    return 1;
}

std::optional<std::vector<uint8_t>> CArchive::ReadAll(const std::string& name) {
    uint32_t size = 0;
    if (!GetSize(name, &size)) return std::nullopt;
    std::vector<uint8_t> data(size);
    if (!Read(name, data.data(), data.size())) return std::nullopt;
    return data;
}

std::vector<CArchive::Entry> CArchive::Entries() const {
    std::vector<Entry> out;
    out.reserve(m_index.size());
    // The map is keyed by folded name, so duplicates appear once and the list can be shorter than
    // EntryCount().
    for (const auto& [key, slot] : m_index)
        if (!slot.corrupt && slot.entry.storedSize > 0) out.push_back(slot.entry);
    return out;
}

}  // namespace tessaroy
