// Messages for the game's makers about their scripts and tables: each names the file and the
// line, goes to the error log and is kept as the last diagnostic (which the tests and the
// script checker read).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessaroy {

// "file(line): message" into the error log. line 0 leaves the line out.
void ReportDataError(std::string_view file, uint32_t line, std::string_view message);

// The last line reported, and how many were reported since the last reset.
const std::string& LastDataError();
int DataErrorCount();
void ResetDataErrors();

// The script checker collects every report as it is made (nothing when unset).
using DataErrorObserver =
    std::function<void(std::string_view file, uint32_t line, std::string_view message)>;
void SetDataErrorObserver(DataErrorObserver observer);

}  // namespace tessaroy
