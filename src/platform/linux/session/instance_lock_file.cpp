// InstanceLockFile: the folder, a safely opened regular file of this user, the flock and the process ID.
#include "platform/linux/session/instance_lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "platform/linux/core/posix_files.h"
#include "platform/linux/core/unique_descriptor.h"

namespace orvanta {

namespace {

SingleInstanceError unusable(const std::filesystem::path& file, const std::string& reason) {
    return SingleInstanceError("cannot use the lock file " + file.string() + ": " + reason);
}

// The holder's process ID as one line, in place of whatever the file held. A
// file that cannot take it still locks: only scripts/run misses the line.
void writeProcessId(int fd) {
    const std::string line = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (::lseek(fd, 0, SEEK_SET) == 0) posix::writeAll(fd, bytes);
}

}  // namespace

InstanceLockFile::InstanceLockFile(std::filesystem::path file) : file_(std::move(file)) {}

InstanceLockFile::~InstanceLockFile() {
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLockFile::tryLock() {
    if (fd_ >= 0) return true;

    const std::filesystem::path folder = file_.parent_path();
    if (!posix::makeDirectories(folder)) {
        throw SingleInstanceError("cannot make the folder " + folder.string() + " for the lock file");
    }
    // No link is followed and nothing waits: a FIFO put in its place opens at
    // once and is refused below. Programs started later do not inherit it.
    UniqueDescriptor fd(::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        const int error = errno;
        throw unusable(file_, error == ELOOP ? "it is a symbolic link" : std::strerror(error));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) throw unusable(file_, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) throw unusable(file_, "not a regular file");
    if (status.st_uid != ::geteuid()) throw unusable(file_, "owned by another user");
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) return false;
        throw unusable(file_, std::strerror(error));
    }
    writeProcessId(fd.get());
    fd_ = fd.release();
    return true;
}

}  // namespace orvanta
