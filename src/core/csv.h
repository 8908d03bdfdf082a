// The plain comma-separated tables of the script archive: a line ends at LF (a CR before it, or
// anywhere in the line, ends the line's content), a field at a comma. Nothing is quoted.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tessaroy {

struct CsvLine {
    uint32_t number;  // from 1
    std::vector<std::string_view> fields;
};

// Views into data, which must outlive the result. A final line without LF is read; the empty
// remainder after a final LF is not a line.
std::vector<CsvLine> SplitCsv(std::span<const uint8_t> data);

// A decimal integer as the C runtime's atoi reads it: leading blanks, one sign, digits up to
// the first non-digit; no digits read 0. Values beyond 32 bits saturate.
int32_t ReadDecimal(std::string_view text, bool* hadDigits = nullptr);

}  // namespace tessaroy
