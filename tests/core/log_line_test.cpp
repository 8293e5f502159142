// The log line format, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/log_line.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

// Pins the log line format exactly: formatLogTimestamp writes a Date as UTC in ISO-8601 with three
// fractional digits, truncating rather than rounding, and makeLogLine puts the stamp, one space,
// the raw message and a newline together. logClockNow reads the main executor's wall clock when a
// TestRuntime is installed and the system wall clock otherwise.
struct StampCase {
    double unixSeconds;
    const char* expected;
};

TEST(LogLineTest, TimeStampsAreUtcWithExactlyThreeFractionalDigits) {
    // Fractions are truncated: .0009 gives .000, .9999 stays .999 instead of rolling over, and
    // 1767225599.9995 stays on the last second of 2025. -0.25 rounds toward the earlier second,
    // giving 23:59:59.750 in 1969, not 00:00:00.
    const StampCase cases[] = {
        {1767323045.678, "2026-01-02T03:04:05.678Z"},
        {1767225600.0, "2026-01-01T00:00:00.000Z"},
        {1767225600.0009, "2026-01-01T00:00:00.000Z"},  // cut off, not rounded
        {1767225600.9999, "2026-01-01T00:00:00.999Z"},
        {1767225599.9995, "2025-12-31T23:59:59.999Z"},
        {1767225600.05, "2026-01-01T00:00:00.050Z"},
        {978307200.0, "2001-01-01T00:00:00.000Z"},
        {1709164800.5, "2024-02-29T00:00:00.500Z"},       // leap day
        {0.0, "1970-01-01T00:00:00.000Z"},
        {-0.25, "1969-12-31T23:59:59.750Z"},
        {4102444799.001, "2099-12-31T23:59:59.001Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatLogTimestamp(Date::fromUnixSeconds(c.unixSeconds)), c.expected) << c.unixSeconds;
    }
}

// Switches the process's time zone for one test.
class ScopedTimeZone {
public:
    // Keeps any previous TZ so the destructor can put it back; tzset makes the change take effect
    // at once.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the earlier TZ, or removes it if there was none, so later tests see the original
    // zone.
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(LogLineTest, TheMachinesTimeZoneDoesNotMatter) {
    const Date date = Date::fromUnixSeconds(1767323045.678);
    // A +9 zone, a half-hour negative zone, UTC and a POSIX-style rule must all give the same
    // stamp, which shows local time is never used.
    for (const char* zone : {"Asia/Seoul", "America/St_Johns", "UTC", "KST-9"}) {
        ScopedTimeZone tz(zone);
        EXPECT_EQ(formatLogTimestamp(date), "2026-01-02T03:04:05.678Z") << zone;
    }
}

TEST(LogLineTest, TheMessageGoesInUnchanged) {
    const Date date = Date::fromUnixSeconds(1767323045.678);
    // An empty message still gets the space after the stamp.
    EXPECT_EQ(makeLogLine(date, ""), "2026-01-02T03:04:05.678Z \n");
    EXPECT_EQ(makeLogLine(date, "scan started gen=3"), "2026-01-02T03:04:05.678Z scan started gen=3\n");
    // Messages are not escaped: an embedded newline stays a real newline, and a backslash followed
    // by n stays two characters.
    EXPECT_EQ(makeLogLine(date, "a\nb"), "2026-01-02T03:04:05.678Z a\nb\n");
    EXPECT_EQ(makeLogLine(date, " \tstatus=\xeb\x8c\x80\xea\xb8\xb0 \xec\xa4\x91\\n"),
              "2026-01-02T03:04:05.678Z  \tstatus=\xeb\x8c\x80\xea\xb8\xb0 \xec\xa4\x91\\n\n");
}

TEST(LogLineTest, TheClockIsTheMainExecutorsWhenOneIsInstalled) {
    {
        testing::TestRuntime runtime;
        // The TestRuntime's UI executor has a virtual wall clock, which logClockNow uses while the
        // runtime exists.
        runtime.ui.setWallNow(Date::fromUnixSeconds(1767323045.678));
        EXPECT_EQ(formatLogTimestamp(logClockNow()), "2026-01-02T03:04:05.678Z");
        runtime.ui.advance(std::chrono::milliseconds(1500));
        // Advancing 1500 ms moves 05.678 to 07.178.
        EXPECT_EQ(formatLogTimestamp(logClockNow()), "2026-01-02T03:04:07.178Z");
    }
    // Without one, the system's wall clock.
    const double before = systemWallNow().secondsSinceReference;
    // Once the runtime is gone the system clock is used, so the stamp must fall between two system
    // readings taken around it.
    const double stamped = logClockNow().secondsSinceReference;
    const double after = systemWallNow().secondsSinceReference;
    EXPECT_LE(before, stamped);
    EXPECT_LE(stamped, after);
}

}  // namespace
}  // namespace orvanta
