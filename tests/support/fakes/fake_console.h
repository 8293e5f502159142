// Console that keeps what was written.
//
//   FakeConsole console;
//   ...
//   EXPECT_EQ(console.text(), "2026-01-01T00:00:00.000Z hello\n");
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/console.h"

namespace orvanta::testing {

class FakeConsole final : public Console {
public:
    void write(std::string_view text) override;

    // Everything written, joined.
    std::string text() const;
    // Each write, in order.
    std::vector<std::string> writes() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> writes_;
};

}  // namespace orvanta::testing
