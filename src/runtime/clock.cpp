// The system clocks behind the real executor.
#include "runtime/clock.h"

#include <time.h>

namespace orvanta {

// CLOCK_BOOTTIME keeps counting through sleep; seconds and nanoseconds are summed into one
// nanosecond Duration.
ContinuousInstant systemContinuousNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return {std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)};
}

Date systemWallNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // fromUnixSeconds shifts Unix seconds to the 2001 reference.
    return Date::fromUnixSeconds(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9);
}

}  // namespace orvanta
