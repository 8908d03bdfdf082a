// Splitting the data tables into lines and fields, and reading their numbers.
#include "core/csv.h"

#include <limits>

namespace tessaroy {

// Cuts raw table bytes into numbered lines of field views without copying text, and separately
// turns a field's text into a clamped 32-bit number. Blank lines are kept, so numbers match the
// source file.
std::vector<CsvLine> SplitCsv(std::span<const uint8_t> data) {
    std::vector<CsvLine> lines;
    const char* p = reinterpret_cast<const char*>(data.data());
    const char* end = p + data.size();
    uint32_t number = 1;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        const char* contentEnd = p;
        while (contentEnd < lineEnd && *contentEnd != '\r') ++contentEnd;
        CsvLine line{number, {}};
        const char* f = p;
        for (const char* q = p;; ++q) {
            // The end test comes first because contentEnd may be the end of the data. It also
            // closes the last field, so "a,,b" gives three fields and a blank line one empty
            // field.
            if (q == contentEnd || *q == ',') {
                line.fields.emplace_back(f, static_cast<size_t>(q - f));
                if (q == contentEnd) break;
                f = q + 1;
            }
        }
        lines.push_back(std::move(line));
        ++number;
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return lines;
}

int32_t ReadDecimal(std::string_view text, bool* hadDigits) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits = true;
        // Past 2^32 further digits are consumed but not added, so value cannot overflow:
        // 99999999999 stops at 9999999999 and is clamped to 2147483647 below.
        if (value <= int64_t{1} << 32) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (hadDigits) *hadDigits = digits;
    // Negating before the clamp lets -2147483648 through exactly.
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace tessaroy
