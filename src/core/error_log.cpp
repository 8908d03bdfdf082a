// The developer trace log.
#include "core/error_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/file_system.h"

namespace tessaroy {

CErrorLog& ErrorLog() {
    static CErrorLog log;
    return log;
}

void CErrorLog::Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Write(buffer);
}

void CErrorLog::PrintNumber(int32_t value) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", value);
    Printf("%s", digits);
}

std::string CErrorLog::FormatLine(const std::string& message, int64_t unixTime) {
    time_t t = static_cast<time_t>(unixTime);
    struct tm local {};
    localtime_r(&t, &local);
    char date[16], clock[16];
    strftime(date, sizeof date, "%m/%d/%y", &local);
    strftime(clock, sizeof clock, "%H:%M:%S", &local);
    return std::string(date) + " " + clock + " : " + message + "\n";
}

void CErrorLog::Write(const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last = message;
    if (m_mode != kAppend) return;
    std::string line = FormatLine(message, static_cast<int64_t>(time(nullptr)));
    AppendToFile(m_fileName, line);
}

}  // namespace tessaroy
