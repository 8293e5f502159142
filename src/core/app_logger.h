// The machinery behind AppLog: a log file and the serial queue that writes it.
//
// AppLog's functions use one AppLogger made on their first use from the
// installed platform services and kept for the life of the process. Tests make
// their own over fakes or a temporary folder, and may install one so that code
// under test that calls AppLog writes to it:
//
//   AppLogger logger("org.orvanta.Orvanta.log", fileSystem, console, temp.path());
//   logger.log("scan started");               // stamped now, written later
//   logger.flush();                           // every line so far is written
//
//   installAppLogger(&logger);                // AppLog::log now goes here
//   ...
//   installAppLogger(nullptr);                // back to the process's own
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/log_file.h"
#include "runtime/serial_queue.h"

namespace orvanta {

class AppLogger {
public:
    AppLogger(std::string queueLabel, FileSystem& fileSystem, Console& console,
              std::optional<std::filesystem::path> logDirectory);
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    // Stamps `message` with the log clock on the calling thread and hands the
    // line to the queue; returns without waiting for the write. Any thread.
    void log(std::string_view message);
    // The log file's location (its folder is created on the first call). Any thread.
    std::optional<std::filesystem::path> fileURL();
    // Waits until every line handed over before the call is written. Not on the queue itself.
    void flush();

    const std::string& queueLabel() const { return queue_.label(); }

private:
    LogFile file_;
    SerialQueue queue_;  // last: it stops, finishing its lines, before the file goes
};

// Makes AppLog use `logger` (nullptr: the process's own again); returns the one
// installed before. For tests; the logger must outlive its installation.
AppLogger* installAppLogger(AppLogger* logger);
// The logger installed by installAppLogger, or nullptr. Any thread.
AppLogger* installedAppLogger();

}  // namespace orvanta
