// The developer trace log: every message is stamped with the local date and time, remembered
// as the last message and, only when the log is switched on, appended to its file in UTF-8.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace tessaroy {

class CErrorLog {
public:
    enum Mode : int32_t { kOff = 0, kAppend = 1 };

    explicit CErrorLog(std::string fileName = "errorlog.txt") : m_fileName(std::move(fileName)) {}
    virtual ~CErrorLog() = default;

    // printf-style; the message is cut at 511 characters.
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void PrintNumber(int32_t value);
    virtual void Write(const std::string& message);
    virtual void SetMode(int32_t mode) {
        if (mode != m_mode) m_mode = mode;
    }
    virtual std::string LastMessage() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }

    int32_t Mode() const { return m_mode; }
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    const std::string& FileName() const { return m_fileName; }

    // The line as it is written: "MM/DD/YY HH:MM:SS : message\n" in local time.
    static std::string FormatLine(const std::string& message, int64_t unixTime);
    static std::string FormatLine(const std::string& message, const std::tm& local);

private:
    // The sound refill writes from its own thread.
    mutable std::mutex m_mutex;
    int32_t m_mode = kOff;
    std::string m_last;
    std::string m_fileName;
};

// The one global log. It starts switched off; the --log option switches it on.
CErrorLog& ErrorLog();

}  // namespace tessaroy
