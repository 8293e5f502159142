// Log time stamps on the proleptic Gregorian calendar in UTC.
#include "core/log_line.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "runtime/executor.h"

namespace orvanta {

std::string formatLogTimestamp(Date date) {
    using namespace std::chrono;
    // Whole microseconds first, so a value such as .678 that a double holds as
    // .67799999… still shows as 678; then cut down to milliseconds.
    const auto micros = static_cast<long long>(std::llround(date.unixSeconds() * 1e6));
    const sys_time<milliseconds> instant = floor<milliseconds>(sys_time<microseconds>(microseconds(micros)));
    const sys_days day = floor<days>(instant);
    const year_month_day ymd(day);
    const hh_mm_ss<milliseconds> time(instant - day);

    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string makeLogLine(Date date, std::string_view message) {
    std::string line = formatLogTimestamp(date);
    line.reserve(line.size() + message.size() + 2);
    line += ' ';
    line += message;
    line += '\n';
    return line;
}

Date logClockNow() {
    if (hasMainExecutor()) {
        try {
            return mainExecutor().wallNow();
        } catch (const std::logic_error&) {
            // Uninstalled between the two calls: fall through to the system clock.
        }
    }
    return systemWallNow();
}

}  // namespace orvanta
