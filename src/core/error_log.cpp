// The developer trace log.
#include "core/error_log.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "core/sjis.h"
#include "platform/file_system.h"
#include "platform/local_time.h"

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
    return FormatLine(message, LocalTimeOf(unixTime));
}

std::string CErrorLog::FormatLine(const std::string& message, const std::tm& local) {
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
             ((local.tm_year % 100) + 100) % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(stamp) + " : " + message + "\n";
}

void CErrorLog::Write(const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last = message;
    if (m_mode != kAppend) return;
    // The file is for people: UTF-8, whatever mix of program text and game data the message holds.
    // One line per message, ended by its newline: a message's own line ends are dropped.
    std::string_view text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::string line = FormatLine(TextForPeople(text), LocalTimeNow());
    // A log that cannot be written must not disturb what it reports on.
    (void)AppendToFile(m_fileName, line);
}

}  // namespace tessaroy
