// The value of an environment variable, empty when it is not set.
#pragma once

#include <cstdlib>
#include <string>

namespace orvanta::testing {

inline std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace orvanta::testing
