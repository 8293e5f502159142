// Console on a file descriptor, standard output unless told otherwise.
//
// A reader that went away (a closed pipe) must not end the process: the write
// keeps SIGPIPE blocked on its own thread and drops the signal it raised, so
// the process-wide signal setup stays as it was.
#pragma once

#include <unistd.h>

#include <mutex>

#include "platform/core/console.h"

namespace orvanta {

class StdoutConsole final : public Console {
public:
    explicit StdoutConsole(int fd = STDOUT_FILENO) : fd_(fd) {}
    void write(std::string_view text) override;

private:
    int fd_;
    std::mutex mutex_;  // keeps lines from different threads whole
};

}  // namespace orvanta
