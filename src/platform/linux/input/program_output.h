// Asking a desktop tool a question: run it with fixed arguments and read
// what it prints.
//
//   std::optional<std::string> text = programOutput({"gsettings", "list-recursively", schema}, 2s, 64 * 1024);
//
// The program is looked up on PATH and started directly, never through a
// shell, with its standard input and error on /dev/null and no descriptor
// of ours but its standard output. The answer is its standard output when it
// exits with status 0 before the deadline, having printed at most `limit`
// bytes; nothing otherwise (it could not start, failed, printed too much or
// took too long, in which case it is killed). Blocks the calling thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

std::optional<std::string> programOutput(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                                         std::size_t limit);

}  // namespace orvanta
