// AppLogger: stamp on the caller's thread, write on the log queue.
#include "core/app_logger.h"

#include <atomic>

#include "core/log_line.h"

namespace orvanta {

AppLogger::AppLogger(std::string queueLabel, FileSystem& fileSystem, Console& console,
                     std::optional<std::filesystem::path> logDirectory)
    : file_(fileSystem, console, std::move(logDirectory)), queue_(std::move(queueLabel)) {}

void AppLogger::log(std::string_view message) {
    // The stamp is taken here, on the caller's thread, so each line carries the time of the call,
    // not of the write.
    queue_.async([this, line = makeLogLine(logClockNow(), message)] { file_.append(line); });
}

std::optional<std::filesystem::path> AppLogger::fileURL() { return file_.location(); }

void AppLogger::flush() {
    // On a serial queue this empty block runs only after every earlier line has been written.
    queue_.sync([] {});
}

namespace {
std::atomic<AppLogger*> installedLogger{nullptr};
}

// Returns the previous logger so a test can put it back.
AppLogger* installAppLogger(AppLogger* logger) { return installedLogger.exchange(logger); }

AppLogger* installedAppLogger() { return installedLogger.load(); }

}  // namespace orvanta
