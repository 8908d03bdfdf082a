// The variable store and its table "num.csv".
#include "script/variable_store.h"

#include <cstring>
#include <string>

#include "core/csv.h"
#include "core/diagnostics.h"
#include "core/sjis.h"

namespace tessaroy {

namespace {
// Holds named integers in a fixed array whose first m_count records are declared. LoadTable
// empties the array and declares one record per row of the table; after that, access by name goes
// through Find, and SetVar and SetVarAt limit a new value to the record's own range. ResetGameVars
// puts back initial values except for names beginning with "G_" or "g_", which outlast a game.
// Clamp applies the maximum last, so it wins if the two bounds cross.
int32_t Clamp(const VariableRecord& r, int32_t v) {
    if (v < r.minimum) v = r.minimum;
    if (v > r.maximum) v = r.maximum;
    return v;
}
}  // namespace

bool VariableStore::IsGlobalName(std::string_view name) {
    return name.size() >= 2 && (name[0] == 'G' || name[0] == 'g') && name[1] == '_';
}

int32_t VariableStore::Find(std::string_view name) const {
    // A row without a name (a blank line in the table) declares nothing; otherwise every
    // missing argument, which reads as the empty text, would read that row.
    if (name.empty()) return -1;
    // Searched from the end, so when a name is declared twice the later row is the one read and
    // written.
    for (int32_t i = m_count - 1; i >= 0; --i)
        if (FieldText(m_records[static_cast<size_t>(i)].name) == name) return i;
    return -1;
}

// An unknown name gives -1, which looks the same as a variable holding -1; Find tells the two
// apart.
int32_t VariableStore::GetVar(std::string_view name) const {
    int32_t i = Find(name);
    return i < 0 ? -1 : m_records[static_cast<size_t>(i)].value;
}

bool VariableStore::SetVar(std::string_view name, int32_t value) {
    return SetVarAt(Find(name), value);
}

bool VariableStore::SetVarAt(int32_t index, int32_t value) {
    // Also catches the -1 that SetVar passes on from Find for an unknown name.
    if (index < 0 || index >= kCapacity) return false;
    VariableRecord& r = m_records[static_cast<size_t>(index)];
    r.value = Clamp(r, value);
    return true;
}

void VariableStore::ResetGameVars() {
    // Covers unused records too; after ClearVars they are all zero, so this changes nothing in
    // them.
    for (auto& r : m_records)
        if (!IsGlobalName(FieldText(r.name))) r.value = r.initial;
}

void VariableStore::ClearVars() {
    std::memset(m_records.data(), 0, sizeof(VariableRecord) * m_records.size());
    m_count = 0;
}

bool VariableStore::Declare(std::string_view name, int32_t initial, int32_t minimum,
                            int32_t maximum) {
    if (m_count >= kCapacity) return false;
    VariableRecord& r = m_records[static_cast<size_t>(m_count++)];
    CopyField(r.name, name);
    r.initial = r.value = initial;
    r.minimum = minimum;
    r.maximum = maximum;
    return true;
}

void VariableStore::LoadTable(std::span<const uint8_t> csv, std::string_view fileName) {
    ClearVars();
    std::vector<CsvLine> lines = SplitCsv(csv);
    // The first line of the table is skipped. Every later row takes a record, even one without a
    // name, so line i always becomes record i - 1.
    for (size_t i = 1; i < lines.size(); ++i) {
        const CsvLine& line = lines[i];
        if (m_count >= kCapacity) {
            ReportDataError(
                fileName, line.number,
                "more than " + std::to_string(kCapacity) + " variables; the rest are ignored");
            break;
        }
        auto field = [&](size_t k) {
            return k < line.fields.size() ? line.fields[k] : std::string_view();
        };
        std::string_view name = field(0);
        if (name.empty()) ReportDataError(fileName, line.number, "row without a variable name");
        if (name.size() > sizeof(VariableRecord::name) - 1)
            ReportDataError(fileName, line.number,
                            "variable name \"" + std::string(name) + "\" cut to 19 bytes");
        Declare(name, ReadDecimal(field(1)), ReadDecimal(field(2)), ReadDecimal(field(3)));
    }
}

}  // namespace tessaroy
