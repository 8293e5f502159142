// LockFileSingleInstance: an flock on a regular file of this user, opened safely.
#include "platform/linux/session/lock_file_single_instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace orvanta {

namespace {

SingleInstanceError lockFileError(const std::filesystem::path& file, const std::string& reason) {
    return SingleInstanceError("cannot use the lock file " + file.string() + ": " + reason);
}

}  // namespace

LockFileSingleInstance::LockFileSingleInstance(std::filesystem::path runtimeDir, const std::string& bundleIdentifier)
    : lockFile_(std::move(runtimeDir) / (bundleIdentifier + ".lock")) {}

LockFileSingleInstance::~LockFileSingleInstance() {
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (fd_ >= 0) ::close(fd_);
}

InstanceClaim LockFileSingleInstance::doClaim() {
    if (fd_ >= 0) return InstanceClaim::first;

    // No link is followed and nothing waits: a FIFO put in its place opens at
    // once and is refused below.
    const int fd = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw lockFileError(lockFile_, error == ELOOP ? "it is a symbolic link" : std::strerror(error));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw lockFileError(lockFile_, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw lockFileError(lockFile_, "not a regular file");
    }
    if (status.st_uid != ::geteuid()) {
        ::close(fd);
        throw lockFileError(lockFile_, "owned by another user");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return InstanceClaim::second;
        throw lockFileError(lockFile_, std::strerror(error));
    }
    fd_ = fd;
    return InstanceClaim::first;
}

void LockFileSingleInstance::doAskToShowPanel() {
    throw SingleInstanceError("there is no session bus to ask it for its panel");
}

void LockFileSingleInstance::setShowPanelHandler(std::function<void()>) {}

}  // namespace orvanta
