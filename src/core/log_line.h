// The format of a log line: "<time stamp> <message>\n".
//
// The time stamp is ISO-8601 in UTC with exactly three fractional digits and a
// "Z", whatever the machine's time zone: 2026-01-02T03:04:05.678Z. Fractions of
// a millisecond are cut off, not rounded. The message goes in unchanged: blanks,
// tabs, line breaks and non-ASCII text are not escaped.
//
//   std::string line = makeLogLine(logClockNow(), "scan started");
#pragma once

#include <string>
#include <string_view>

#include "runtime/clock.h"

namespace orvanta {

std::string formatLogTimestamp(Date date);
std::string makeLogLine(Date date, std::string_view message);

// Now, as the log sees it: the main executor's wall clock when one is installed
// (so tests set the time), else the system's. Any thread.
Date logClockNow();

}  // namespace orvanta
