// printf-style formatting into a std::string, for the log lines of the scan and
// of the enrollment ("%.2f", "%d", and "%s" where a line shows a text).
#pragma once

#include <string>

namespace orvanta {

[[gnu::format(printf, 1, 2)]] std::string printfText(const char* format, ...);

}  // namespace orvanta
