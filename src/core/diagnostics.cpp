// Messages about scripts and tables for the game's makers.
#include "core/diagnostics.h"

#include "core/error_log.h"

namespace tessaroy {

namespace {
// State shared by the functions below: each report replaces the text and raises the count.
std::string g_last;
int g_count = 0;
DataErrorObserver g_observer;
}  // namespace

void ReportDataError(std::string_view file, uint32_t line, std::string_view message) {
    std::string text(file);
    if (line != 0) text += "(" + std::to_string(line) + ")";
    text += ": ";
    text += message;
    // Stored before the log and observer run, so an observer calling LastDataError or
    // DataErrorCount sees this report included.
    g_last = text;
    ++g_count;
    ErrorLog().Write(text);
    if (g_observer) g_observer(file, line, message);
}

void SetDataErrorObserver(DataErrorObserver observer) {
    g_observer = std::move(observer);
}

const std::string& LastDataError() {
    return g_last;
}
int DataErrorCount() {
    return g_count;
}
// The observer stays installed across a reset.
void ResetDataErrors() {
    g_last.clear();
    g_count = 0;
}

}  // namespace tessaroy
