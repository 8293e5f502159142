// The log file and its echo on standard output, as the log queue drives them.
//
// Nothing touches the disk until it is needed: the folder is made on the first
// `location()` (or the first line), the file is created if missing and opened
// for appending on the first `append`. Whatever fails then stays failed for the
// life of the object: a file that could not be opened is never tried again, and
// lines only go to standard output. A file removed or renamed later is not
// recreated; lines keep going to the file that was opened. A line that cannot
// be written is dropped from the file (it still reaches standard output).
//
//   LogFile file(fileSystem, console, paths.logDirectory());
//   queue.async([&file, line] { file.append(line); });
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace orvanta {

class AppendFile;
class Console;
class FileSystem;

class LogFile {
public:
    static constexpr std::string_view fileName = "orvanta.log";

    // `directory` nothing: there is no log file, only standard output.
    LogFile(FileSystem& fileSystem, Console& console, std::optional<std::filesystem::path> directory);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Where the log file is; the first call creates its folder (a failure is
    // ignored). Any thread.
    const std::optional<std::filesystem::path>& location();

    // Writes one finished line to the file, then to standard output. Called by
    // one thread at a time (the log queue).
    void append(std::string_view line);

private:
    FileSystem& fileSystem_;
    Console& console_;
    std::optional<std::filesystem::path> file_;
    std::once_flag folderMade_;
    bool openTried_ = false;
    std::unique_ptr<AppendFile> handle_;
};

}  // namespace orvanta
