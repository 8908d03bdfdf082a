// The story's named integer variables, declared by "num.csv". Names beginning with "G_" (any
// case) are global: they survive new games and live in the system data; the others are game
// variables, reset by a new game and stored in save files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessaroy {

struct VariableRecord {
    char name[20];
    int32_t value;
    int32_t initial;
    int32_t minimum;
    int32_t maximum;
};
static_assert(sizeof(VariableRecord) == 36);

class VariableStore {
public:
    static constexpr int32_t kCapacity = 2000;

    VariableStore() { ClearVars(); }

    // Value of the last record with exactly this name, or -1.
    int32_t GetVar(std::string_view name) const;
    // Clamps to the record's limits (minimum first, then maximum, so the maximum wins when
    // they cross). False when no record has the name.
    bool SetVar(std::string_view name, int32_t value);
    bool SetVarAt(int32_t index, int32_t value);
    // Index of the last record with exactly this name, or -1.
    int32_t Find(std::string_view name) const;
    bool Exists(std::string_view name) const { return Find(name) >= 0; }

    void ResetGameVars();
    void ClearVars();

    // Reads "num.csv" (header line, then name, initial, minimum, maximum). Rows beyond the
    // capacity and names longer than 19 bytes are reported and cut.
    void LoadTable(std::span<const uint8_t> csv, std::string_view fileName = "num.csv");

    static bool IsGlobalName(std::string_view name);

    int32_t Count() const { return m_count; }
    const VariableRecord& Record(int32_t index) const {
        return m_records[static_cast<size_t>(index)];
    }
    // For tests and the debug tools: declares one variable after the others.
    bool Declare(std::string_view name, int32_t initial, int32_t minimum, int32_t maximum);

private:
    std::array<VariableRecord, kCapacity> m_records;
    int32_t m_count = 0;
};

}  // namespace tessaroy
