// LogFile: lazy folder, file and handle; failures leave only the echo.
#include "core/log_file.h"

#include "platform/core/console.h"
#include "platform/core/file_system.h"

namespace orvanta {

LogFile::LogFile(FileSystem& fileSystem, Console& console, std::optional<std::filesystem::path> directory)
    : fileSystem_(fileSystem), console_(console) {
    if (directory) file_ = *directory / fileName;
}

LogFile::~LogFile() = default;

const std::optional<std::filesystem::path>& LogFile::location() {
    std::call_once(folderMade_, [this] {
        if (file_) fileSystem_.createDirectories(file_->parent_path());
    });
    return file_;
}

void LogFile::append(std::string_view line) {
    if (!openTried_) {
        openTried_ = true;
        if (const auto& file = location()) {
            if (!fileSystem_.exists(*file)) fileSystem_.createFile(*file);
            handle_ = fileSystem_.openForAppend(*file);
        }
    }
    if (handle_) handle_->write(bytesOf(line));  // a failed write drops the line from the file only
    console_.write(line);
}

}  // namespace orvanta
