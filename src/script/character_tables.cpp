// Reading and searching the character composition tables. Rows are read line by line, so one
// malformed line costs only itself and never shifts the rows after it.
#include "script/character_tables.h"

#include <algorithm>

#include "core/csv.h"
#include "core/diagnostics.h"

namespace tessaroy {

namespace {

// True when the line holds a row of `count` fields; false (after a message) when it does not.
// Empty lines are skipped quietly.
bool RowFields(const CsvLine& line, size_t count, std::string_view fileName) {
    // An empty line arrives as one empty field, and without this test it would be reported as a
    // row that is too short.
    if (line.fields.size() == 1 && line.fields[0].empty()) return false;
    // LoadBases and LoadParts index every field up to count - 1 with no check of their own, so a
    // shorter line has to stop here.
    if (line.fields.size() < count) {
        ReportDataError(fileName, line.number,
                        std::to_string(count) + " fields expected, " +
                            std::to_string(line.fields.size()) + " found; the line is left out");
        return false;
    }
    // Extra fields do not cost the row: a parts line with 7 fields is stored from its first 6.
    if (line.fields.size() > count)
        ReportDataError(fileName, line.number,
                        "more than " + std::to_string(count) + " fields; the rest are ignored");
    return true;
}

// The limit counts bytes, not characters, and is itself allowed: with kMaxName a name of 35 bytes
// passes and one of 36 drops the whole line.
bool Fits(std::string_view text, size_t limit, std::string_view fileName, uint32_t line) {
    if (text.size() <= limit) return true;
    ReportDataError(fileName, line,
                    "\"" + std::string(text) + "\" longer than " + std::to_string(limit) +
                        " bytes; the line is left out");
    return false;
}

// Takes the number of rows already stored, before the new one is added, so a table can hold
// exactly `limit` rows. The callers stop reading on true, which is why the message comes once per
// load.
bool Full(size_t count, size_t limit, std::string_view fileName, uint32_t line) {
    if (count < limit) return false;
    ReportDataError(fileName, line,
                    "more than " + std::to_string(limit) + " rows; the rest are ignored");
    return true;
}

}  // namespace

// Index entries hold row numbers into the row vectors, so rows and indexes must be emptied
// together.
void CharacterTables::Clear() {
    m_bases.clear();
    m_parts.clear();
    m_baseIndex.clear();
    m_partIndex.clear();
}

// Called once for each stored row, in order. A run covers the rows from first up to, but not
// including, end: rows A, A, B give A 0..2 and B 2..3. Since `row` counts stored rows and not file
// lines, a line left out in the middle does not split a run.
void CharacterTables::Index(std::vector<IndexEntry>& index, const std::string& character,
                            size_t row, std::string_view fileName, uint32_t line) {
    if (!index.empty() && index.back().character == character) {
        index.back().end = row + 1;
        return;
    }
    // Rows A, B, A give a second entry for A, 2..3. Run stops at the first entry of a name, so row
    // 2 stays in the table but no lookup reaches it. Later rows that extend this run are not
    // reported again.
    const bool seen = std::any_of(index.begin(), index.end(),
                                  [&](const IndexEntry& e) { return e.character == character; });
    if (seen)
        ReportDataError(
            fileName, line,
            "rows of \"" + character + "\" do not stand together; this run is never looked up");
    index.push_back(IndexEntry{character, row, row + 1});
}

void CharacterTables::LoadBases(std::span<const uint8_t> csv, std::string_view fileName) {
    m_bases.clear();
    m_baseIndex.clear();
    for (const CsvLine& line : SplitCsv(csv)) {
        if (!RowFields(line, 3, fileName)) continue;
        // Tested after RowFields, so blank lines behind the 80th row raise no message.
        if (Full(m_bases.size(), kMaxBaseRows, fileName, line.number)) break;
        const auto& f = line.fields;
        // The first name that is too long ends the test, so a line gets one such message at most.
        if (!Fits(f[0], kMaxName, fileName, line.number) ||
            !Fits(f[1], kMaxName, fileName, line.number) ||
            !Fits(f[2], kMaxPicture, fileName, line.number))
            continue;
        m_bases.push_back(BaseRow{std::string(f[0]), std::string(f[1]), std::string(f[2])});
        // The row must be stored first, because its name and its number are both taken from the
        // end of m_bases.
        Index(m_baseIndex, m_bases.back().character, m_bases.size() - 1, fileName, line.number);
    }
}

void CharacterTables::LoadParts(std::span<const uint8_t> csv, std::string_view fileName) {
    m_parts.clear();
    m_partIndex.clear();
    for (const CsvLine& line : SplitCsv(csv)) {
        if (!RowFields(line, 6, fileName)) continue;
        if (Full(m_parts.size(), kMaxPartRows, fileName, line.number)) break;
        const auto& f = line.fields;
        if (!Fits(f[0], kMaxName, fileName, line.number) ||
            !Fits(f[1], kMaxName, fileName, line.number) ||
            !Fits(f[2], kMaxName, fileName, line.number) ||
            !Fits(f[3], kMaxPicture, fileName, line.number))
            continue;
        // Nothing is stored until all four names have passed, so a refused line leaves neither a
        // row nor an index entry.
        m_parts.push_back(
            PartRow{std::string(f[0]), std::string(f[1]), std::string(f[2]),
                    PartPlacement{std::string(f[3]), ReadDecimal(f[4]), ReadDecimal(f[5])}});
        Index(m_partIndex, m_parts.back().character, m_parts.size() - 1, fileName, line.number);
    }
}

// Compares the name exactly, case included. The pointer leads into the index vector and is good
// only until the next load or Clear.
const CharacterTables::IndexEntry* CharacterTables::Run(const std::vector<IndexEntry>& index,
                                                        std::string_view character) {
    for (const IndexEntry& e : index)
        if (e.character == character) return &e;
    return nullptr;
}

// Nothing is returned both for an unknown character and for a pose its run lacks. If a pose occurs
// twice in the run, the earlier row wins.
std::optional<std::string> CharacterTables::FindBase(std::string_view character,
                                                     std::string_view pose) const {
    const IndexEntry* run = Run(m_baseIndex, character);
    if (!run) return std::nullopt;
    for (size_t i = run->first; i < run->end && i < m_bases.size(); ++i)
        if (m_bases[i].pose == pose) return m_bases[i].picture;
    return std::nullopt;
}

// A row whose picture is "NULL" is still found and returned, so callers must tell kNoPart apart
// from an empty result, which means that no row matched.
std::optional<PartPlacement> CharacterTables::FindPart(std::string_view character,
                                                       std::string_view pose,
                                                       std::string_view part) const {
    const IndexEntry* run = Run(m_partIndex, character);
    if (!run) return std::nullopt;
    for (size_t i = run->first; i < run->end && i < m_parts.size(); ++i)
        if (m_parts[i].pose == pose && m_parts[i].part == part) return m_parts[i].placement;
    return std::nullopt;
}

// Base rows come first, then part rows, each in table order, and a picture named by several rows
// is listed several times. The table names are fixed here and do not follow the fileName given to
// the loaders.
std::vector<std::pair<std::string, std::string>> CharacterTables::PictureNames() const {
    std::vector<std::pair<std::string, std::string>> names;
    for (const BaseRow& r : m_bases) names.emplace_back("c_base.csv", r.picture);
    for (const PartRow& r : m_parts)
        if (r.placement.picture != kNoPart) names.emplace_back("c_parts.csv", r.placement.picture);
    return names;
}

}  // namespace tessaroy
