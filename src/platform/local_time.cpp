// The local date and time, following the process clock.
#include "platform/local_time.h"

#include "platform/clock.h"

namespace tessaroy {

namespace {

// 1 January 2000 00:00:00 UTC.
constexpr int64_t kVirtualStart = 946684800;

}  // namespace

std::tm LocalTimeNow() {
    IClock& clock = CurrentClock();
    if (clock.IsVirtual()) {
        const time_t t = static_cast<time_t>(kVirtualStart + clock.Now() / 1000);
        std::tm out{};
        gmtime_r(&t, &out);
        return out;
    }
    return LocalTimeOf(static_cast<int64_t>(std::time(nullptr)));
}

std::tm LocalTimeOf(int64_t unixTime) {
    const time_t t = static_cast<time_t>(unixTime);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

}  // namespace tessaroy
