// Reading and looking up the gallery, icon and name-plate tables.
#include "script/data_tables.h"

#include <cstring>

#include "core/csv.h"
#include "core/diagnostics.h"
#include "core/sjis.h"
#include "script/variable_store.h"

namespace tessaroy {

namespace {

// Fills the five tables from CSV bytes and answers lookups on them. Each load clears its table and
// keeps the rows in file order, since lookups by number use a row's position. Names that are too
// long are cut and reported, surplus rows are dropped, and a missing column reads as an empty
// field, so a faulty table does not stop the loading. Lookups return nothing, null or -1 when
// there is no match. LoadScenes needs the variables to be declared beforehand, because it checks
// the flags against them.
std::string_view Field(const CsvLine& line, size_t k) {
    return k < line.fields.size() ? line.fields[k] : std::string_view();
}

// Copies a field into a record, reporting a cut.
template <size_t N>
void Store(char (&dest)[N], std::string_view text, std::string_view file, uint32_t line) {
    // One byte of the field is kept for the terminator, hence N - 1: a 32-byte field holds 31
    // bytes of text.
    if (!CopyField(dest, text))
        ReportDataError(file, line,
                        "\"" + std::string(text) + "\" cut to " + std::to_string(N - 1) + " bytes");
}

// True when the table is full; reports the first row that does not fit.
bool Full(size_t count, size_t limit, std::string_view file, uint32_t line) {
    // Callers leave their loop at the first true, so one report covers all surplus rows. With a
    // limit of 100, counts 0 to 99 pass and the 101st row is reported.
    if (count < limit) return false;
    ReportDataError(file, line,
                    "more than " + std::to_string(limit) + " rows; the rest are ignored");
    return true;
}

}  // namespace

void DataTables::LoadIcons(std::span<const uint8_t> csv, std::string_view fileName) {
    m_icons.clear();
    std::vector<CsvLine> lines = SplitCsv(csv);
    // The first line of this table is skipped and its first column is not used, unlike in the
    // tables below; icon 0 is the second line.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (Full(m_icons.size(), kMaxIcons, fileName, lines[i].number)) break;
        IconEntry e{};
        Store(e.name, Field(lines[i], 1), fileName, lines[i].number);
        Store(e.file, Field(lines[i], 2), fileName, lines[i].number);
        m_icons.push_back(e);
    }
}

void DataTables::LoadNamePlates(std::span<const uint8_t> csv, std::string_view fileName) {
    m_plates.clear();
    for (const CsvLine& line : SplitCsv(csv)) {
        if (Full(m_plates.size(), kMaxRows, fileName, line.number)) break;
        NamePlateEntry e{};
        Store(e.name, Field(line, 0), fileName, line.number);
        e.x = ReadDecimal(Field(line, 1));
        e.y = ReadDecimal(Field(line, 2));
        m_plates.push_back(e);
    }
}

void DataTables::LoadMusic(std::span<const uint8_t> csv, std::string_view fileName) {
    m_music.clear();
    for (const CsvLine& line : SplitCsv(csv)) {
        if (Full(m_music.size(), kMaxRows, fileName, line.number)) break;
        // The name passes through a 32-byte buffer so that it is cut to 31 bytes like the names in
        // the fixed records.
        char name[32];
        Store(name, Field(line, 0), fileName, line.number);
        m_music.emplace_back(FieldText(name));
    }
}

void DataTables::LoadScenes(std::span<const uint8_t> csv, const VariableStore& vars,
                            std::string_view fileName) {
    m_scenes.clear();
    for (const CsvLine& line : SplitCsv(csv)) {
        if (Full(m_scenes.size(), kMaxRows, fileName, line.number)) break;
        SceneEntry e{};
        Store(e.script, Field(line, 0), fileName, line.number);
        // The flag is not cut as the script name is, because a cut name would look up a different
        // variable.
        e.flag = std::string(Field(line, 1));
        if (!e.flag.empty() && !vars.Exists(e.flag))
            ReportDataError(fileName, line.number,
                            "flag \"" + e.flag + "\" names no variable; the scene is always open");
        m_scenes.push_back(std::move(e));
    }
}

void DataTables::LoadPictures(std::span<const uint8_t> csv, std::string_view fileName) {
    m_pictures.clear();
    for (const CsvLine& line : SplitCsv(csv)) {
        if (Full(m_pictures.size(), kMaxRows, fileName, line.number)) break;
        PictureRow row;
        // Integer division drops a number left without a name: 5 fields give 2 pairs. It also
        // keeps the direct indexing below inside the line, so Field is not needed there.
        size_t pairs = line.fields.size() / 2;
        if (pairs > static_cast<size_t>(kMaxPairs)) {
            ReportDataError(fileName, line.number,
                            "more than 20 pictures in a row; the rest are ignored");
            pairs = kMaxPairs;
        }
        for (size_t k = 0; k < pairs; ++k) {
            char name[32];
            Store(name, line.fields[2 * k + 1], fileName, line.number);
            row.pairs.emplace_back(ReadDecimal(line.fields[2 * k]), std::string(FieldText(name)));
        }
        // A row without pairs is stored too, so that the rows after it keep their index.
        m_pictures.push_back(std::move(row));
    }
}

int32_t DataTables::FindIcon(std::string_view name) const {
    for (size_t i = 0; i < m_icons.size(); ++i) {
        std::string_view n = FieldText(m_icons[i].name);
        // Tested before the comparison, so a search for an empty name gives -1 and not the
        // nameless entry.
        if (n.empty()) break;
        if (n == name) return static_cast<int32_t>(i);
    }
    return -1;
}

std::optional<std::string> DataTables::IconFile(int32_t index) const {
    if (index < 0 || index >= IconCount()) return std::nullopt;
    return std::string(FieldText(m_icons[static_cast<size_t>(index)].file));
}

std::optional<std::pair<int32_t, int32_t>> DataTables::FindNamePlate(
    std::string_view speaker) const {
    // Stored names were cut to 31 bytes, so the speaker is cut to the same limit; otherwise a
    // longer name could not match its own plate.
    std::string_view key = SjisPrefix(speaker, 31);
    for (const auto& e : m_plates)
        if (FieldText(e.name) == key) return std::make_pair(e.x, e.y);
    return std::nullopt;
}

std::optional<std::string> DataTables::MusicFile(int32_t index) const {
    if (index < 0 || index >= MusicCount()) return std::nullopt;
    return m_music[static_cast<size_t>(index)];
}

std::optional<std::string> DataTables::SceneScript(int32_t index, const VariableStore& vars) const {
    if (index < 0 || index >= SceneCount()) return std::nullopt;
    const SceneEntry& e = m_scenes[static_cast<size_t>(index)];
    // Caught before GetVar is asked, so a row without a flag gives no answer at all instead of
    // noflg.
    if (e.flag.empty()) return std::nullopt;
    if (vars.GetVar(e.flag) == 0) return std::string("noflg");
    return std::string(FieldText(e.script));
}

// The pointer leads into the vector and is good only until the next LoadScenes.
const SceneEntry* DataTables::Scene(int32_t index) const {
    if (index < 0 || index >= SceneCount()) return nullptr;
    return &m_scenes[static_cast<size_t>(index)];
}

// The pointer is good only until the next LoadPictures.
const PictureRow* DataTables::Pictures(int32_t index) const {
    if (index < 0 || index >= PictureRowCount()) return nullptr;
    return &m_pictures[static_cast<size_t>(index)];
}

std::optional<std::string> DataTables::PictureRowSeen(
    int32_t index, const std::function<bool(const std::string&)>& seen) const {
    const PictureRow* row = Pictures(index);
    if (!row) return std::nullopt;
    bool open = false;
    std::string first;
    // The first named picture fixes the answer, while any later one may open the row: with A
    // unseen and B seen the result is A. A row without names, or a call without a callback, gives
    // noflg.
    for (const auto& pair : row->pairs) {
        if (pair.second.empty()) continue;
        if (first.empty()) first = pair.second;
        if (seen && seen(pair.second)) open = true;
    }
    return open ? first : std::string("noflg");
}

}  // namespace tessaroy
