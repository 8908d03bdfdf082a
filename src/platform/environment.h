// The process environment, read through one place.
#pragma once

#include <optional>
#include <string>

namespace tessaroy {

// The variable's value, or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace tessaroy
