// Process activities: telling the system that Orvanta is busy with something
// the user is waiting for, so that it stays responsive until the work ends.
//
// The scan indicator holds one activity from the moment a scan shows until
// the indicator hides. The options are those of the system that defines such
// activities: bit masks that say what the activity needs (no idle sleep of
// the display or the system, latency-critical timing).
//
//   PowerActivity& power = platformServices().powerActivity();
//   PowerActivityToken token = power.begin(
//       PowerActivityOptions::userInitiatedAllowingIdleSystemSleep | PowerActivityOptions::latencyCritical,
//       "Face unlock scan in progress");
//   ...
//   power.end(token);
//
// A Linux desktop has nothing to hold for this: the process is never put to
// sleep while it is busy, and idle sleep is the session's own business, which
// the activity does not stop. Its backend only records the activities. User-
// interface thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvanta {

namespace PowerActivityOptions {
inline constexpr std::uint64_t idleSystemSleepDisabled = 1ull << 20;
inline constexpr std::uint64_t userInitiated = 0x00FFFFFFull | idleSystemSleepDisabled;
inline constexpr std::uint64_t userInitiatedAllowingIdleSystemSleep = userInitiated & ~idleSystemSleepDisabled;
inline constexpr std::uint64_t latencyCritical = 0xFF00000000ull;
}  // namespace PowerActivityOptions

// One begun activity; compared by identity.
struct PowerActivityToken {
    std::uint64_t id = 0;
    bool operator==(const PowerActivityToken&) const = default;
};

class PowerActivity {
public:
    virtual ~PowerActivity() = default;

    // Begins an activity with `options` (PowerActivityOptions bits) and a
    // reason a person could read; the token ends it.
    virtual PowerActivityToken begin(std::uint64_t options, std::string_view reason) = 0;
    // Ends the activity of `token`; a token already ended is ignored.
    virtual void end(PowerActivityToken token) = 0;
};

}  // namespace orvanta
