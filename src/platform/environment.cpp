// The process environment.
#include "platform/environment.h"

#include <cstdlib>

namespace tessaroy {

// Copies the value, so later environment changes cannot affect it; a variable set to nothing gives
// an empty string, not nullopt.
std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace tessaroy
