// The character composition tables: which base picture a character shows in a pose
// ("c_base.csv": character, pose, picture) and which part picture, at which place within the
// base, is a named part of that character and pose ("c_parts.csv": character, pose, part,
// picture, x, y). Rows of one character stand together; each run gets an index entry, and
// lookups search the first run of the character only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaroy {

// A part's picture ("NULL" for none) and its top-left corner within the base picture.
struct PartPlacement {
    std::string picture;
    int32_t x = 0;
    int32_t y = 0;
};

class CharacterTables {
public:
    static constexpr size_t kMaxBaseRows = 80;
    static constexpr size_t kMaxPartRows = 14000;
    // Character, pose and part names fill a 36-byte slot with its terminator.
    static constexpr size_t kMaxName = 35;
    // Picture names end up in the 32-byte name fields of the layer and part records.
    static constexpr size_t kMaxPicture = 31;
    static constexpr const char* kNoPart = "NULL";

    void Clear();
    // Each replaces its table. A line with too few fields, or a name too long for its slot, is
    // reported with the file and line and left out; fields past the row are reported and ignored.
    void LoadBases(std::span<const uint8_t> csv, std::string_view fileName = "c_base.csv");
    void LoadParts(std::span<const uint8_t> csv, std::string_view fileName = "c_parts.csv");

    std::optional<std::string> FindBase(std::string_view character, std::string_view pose) const;
    std::optional<PartPlacement> FindPart(std::string_view character, std::string_view pose,
                                          std::string_view part) const;

    // Every picture the two tables name ("NULL" left out), with the table naming it (tools).
    std::vector<std::pair<std::string, std::string>> PictureNames() const;

    size_t BaseRowCount() const { return m_bases.size(); }
    size_t PartRowCount() const { return m_parts.size(); }
    size_t BaseIndexCount() const { return m_baseIndex.size(); }
    size_t PartIndexCount() const { return m_partIndex.size(); }

private:
    struct BaseRow {
        std::string character, pose, picture;
    };
    struct PartRow {
        std::string character, pose, part;
        PartPlacement placement;
    };
    struct IndexEntry {
        std::string character;
        size_t first = 0;
        size_t end = 0;
    };
    // Starts a new run when the character differs from the previous row's.
    static void Index(std::vector<IndexEntry>& index, const std::string& character, size_t row,
                      std::string_view fileName, uint32_t line);
    static const IndexEntry* Run(const std::vector<IndexEntry>& index, std::string_view character);

    std::vector<BaseRow> m_bases;
    std::vector<PartRow> m_parts;
    std::vector<IndexEntry> m_baseIndex;
    std::vector<IndexEntry> m_partIndex;
};

}  // namespace tessaroy
