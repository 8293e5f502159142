// Time as the rest of Orvanta sees it.
//
// Two clocks matter here. The continuous clock (CLOCK_BOOTTIME) keeps counting
// while the machine sleeps, so a frame captured before a suspend and one after
// it are as far apart as real time says. The wall clock gives dates, stored as
// seconds since 2001-01-01 00:00:00 UTC where files need them.
//
//   ContinuousInstant start = mainExecutor().now();
//   ...
//   Duration waited = mainExecutor().now() - start;
//
// Subsystems never read std::chrono clocks directly: they ask the executor, so
// tests can move time by hand.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace orvanta {

using Duration = std::chrono::nanoseconds;

// An instant on the continuous clock: time since boot, sleep included.
struct ContinuousInstant {
    Duration sinceBoot{0};

    auto operator<=>(const ContinuousInstant&) const = default;
    ContinuousInstant operator+(Duration d) const { return {sinceBoot + d}; }
    ContinuousInstant operator-(Duration d) const { return {sinceBoot - d}; }
    Duration operator-(ContinuousInstant other) const { return sinceBoot - other.sinceBoot; }
    double seconds() const { return std::chrono::duration<double>(sinceBoot).count(); }
};

// A wall-clock date: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    static constexpr double unixOffsetSeconds = 978307200.0;

    double secondsSinceReference = 0;

    auto operator<=>(const Date&) const = default;
    static Date fromUnixSeconds(double unixSeconds) { return {unixSeconds - unixOffsetSeconds}; }
    double unixSeconds() const { return secondsSinceReference + unixOffsetSeconds; }
    Date operator+(Duration d) const {
        return {secondsSinceReference + std::chrono::duration<double>(d).count()};
    }
    // Seconds from `other` to this date (negative when this one is earlier).
    double secondsSince(Date other) const { return secondsSinceReference - other.secondsSinceReference; }
};

// The system's clocks, for the real executor and for code that runs before one exists.
ContinuousInstant systemContinuousNow();
Date systemWallNow();

}  // namespace orvanta
