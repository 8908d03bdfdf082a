// The date and time of day as the engine shows and stores them (error-log lines, save slots).
// With the system clock they are the local time; with a virtual clock (headless runs and tests)
// they follow it: a fixed start, 1 January 2000 00:00:00, plus the virtual milliseconds, with no
// time zone, so a run writes the same dates wherever and whenever it runs.
#pragma once

#include <cstdint>
#include <ctime>

namespace tessaroy {

// The time now, broken down.
std::tm LocalTimeNow();
// Seconds since 1970 (UTC) in the local time zone.
std::tm LocalTimeOf(int64_t unixTime);

}  // namespace tessaroy
