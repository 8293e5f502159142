// Standard output, where every log line is echoed.
//
//   platformServices().console().write("2026-01-02T03:04:05.678Z started\n");
//
// A write never fails towards the caller: a closed or full output is ignored.
#pragma once

#include <string_view>

namespace orvanta {

class Console {
public:
    virtual ~Console() = default;
    // Writes `text` as it is, adding nothing. Safe to call from any thread.
    virtual void write(std::string_view text) = 0;
};

}  // namespace orvanta
