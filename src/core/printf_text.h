// printf-style formatting into a std::string, for the log lines of the scan and
// of the enrollment ("%.2f", "%d", and "%s" where a line shows a text).
//
// Numbers come out the same whatever locale the process runs in: the decimal
// separator is always a point ("0.812", never "0,812") and digits are never
// grouped, as the log's readers expect. The desktop's locale (which the user
// interface toolkit installs with setlocale at start-up) does not reach here.
#pragma once

#include <string>

namespace orvanta {

[[gnu::format(printf, 1, 2)]] std::string printfText(const char* format, ...);

}  // namespace orvanta
