// The application log: one append-only text file, every line echoed to
// standard output.
//
// Every part of Orvanta that logs calls AppLog::log with a finished English
// message. The line written is the time of the call (ISO-8601 UTC with
// milliseconds), one blank, the message and a line feed, in the file
// $XDG_STATE_HOME/Orvanta/orvanta.log. There are no levels, no rotation and no
// size limit; an existing file is always appended to.
//
//   AppLog::log("trigger skipped: session locked");
//   std::optional<std::filesystem::path> file = AppLog::fileURL();
//
// AppLog::log may be called from any thread and never blocks on the disk: the
// write happens later on one serial queue labelled "<bundle id>.log", in the
// order of the calls. If the file cannot be created or opened, lines go only to
// standard output for the rest of the run; a full disk does not stop anything.
// The queue, the file and its handle are made once, on first use, from the
// installed platform services (AppInfo, AppPaths, FileSystem, Console), and
// live until the process ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta::AppLog {

void log(std::string_view message);
// The log file's location; the first call creates its folder. Nothing when the
// user has no home folder to keep a log in.
std::optional<std::filesystem::path> fileURL();
// Waits until every line logged before the call has been written (for a clean
// exit). Must not be called from the log queue.
void flush();
// Writes out and drops the process's own logger, so the next line makes a new
// one from the services then installed. Tests only, with nothing else logging.
void resetForTesting();

}  // namespace orvanta::AppLog
