// PosixFileSystem: the real files behind the log and the face file.
#include "platform/linux/core/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/core/posix_files.h"

namespace orvanta {

namespace {

// A descriptor opened with O_APPEND: every write lands at the file's current end.
class PosixAppendFile final : public AppendFile {
public:
    explicit PosixAppendFile(int fd) : fd_(fd) {}
    ~PosixAppendFile() override { ::close(fd_); }
    PosixAppendFile(const PosixAppendFile&) = delete;
    PosixAppendFile& operator=(const PosixAppendFile&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override { return posix::writeAll(fd_, bytes); }

private:
    int fd_;
};

}  // namespace

bool PosixFileSystem::createDirectories(const std::filesystem::path& dir) { return posix::makeDirectories(dir); }

bool PosixFileSystem::exists(const std::filesystem::path& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::isAbsent(const std::filesystem::path& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return false;
    const int err = errno;
    if (err != ENOENT) throw FileSystemError(posix::describeFailure("cannot look at", path, err));
    // stat follows symbolic links: a link whose target is missing also answers
    // ENOENT, yet something is there.
    if (::lstat(path.c_str(), &info) == 0) {
        throw FileSystemError(posix::describeFailure("cannot follow the link", path, ENOENT));
    }
    const int linkErr = errno;
    if (linkErr != ENOENT) throw FileSystemError(posix::describeFailure("cannot look at", path, linkErr));
    return true;
}

bool PosixFileSystem::createFile(const std::filesystem::path& path) {
    // Private whatever the umask: the log tells what the user did and when.
    // Never waits on a FIFO and never creates a file where a link points.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        struct stat info {};
        const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        return regular;
    }
    // A file we may not write to is still a file.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::unique_ptr<AppendFile> PosixFileSystem::openForAppend(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of holding the
    // caller; with one, it is refused below. On a regular file it changes nothing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixAppendFile>(fd);
}

Bytes PosixFileSystem::doRead(const std::filesystem::path& path, const ReadLimits& limits) const {
    return posix::readWholeFile(path, limits.maxBytes, limits.followLinks ? posix::Links::follow : posix::Links::refuse);
}

void PosixFileSystem::doWriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    posix::writeFileAtomically(path, bytes);
}

bool PosixFileSystem::remove(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace orvanta
