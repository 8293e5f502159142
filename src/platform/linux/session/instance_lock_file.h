// The lock that makes one Orvanta the only one of its data folder: an flock
// on "<bundle id>.lock" in the data folder, beside the face file.
//
// Two copies of one data folder would each overwrite the other's enrolled
// faces, whatever session bus each of them sees; so the lock, not the bus,
// decides. The folder is made when it is missing (0700, as Orvanta makes its
// folders). The file is opened without following a link and without
// blocking, and only a regular file of this user is used: anything else in
// its place is reported and left as it is. The holder writes its process ID
// into the file as one line ("4242\n"), for scripts/run to find the copy it
// replaces; a reader trusts it only while the lock is held.
//
// The lock goes when the object goes, or with the process however it ends, so
// a crashed Orvanta never blocks the next start; the descriptor is closed in
// the programs Orvanta starts, so none of them keeps the lock.
//
//   InstanceLockFile lock(*paths.dataDirectory() / "org.orvanta.Orvanta.lock");
//   if (!lock.tryLock()) return;   // another Orvanta holds it; throws SingleInstanceError
#pragma once

#include <filesystem>

#include "platform/session/single_instance.h"

namespace orvanta {

class InstanceLockFile {
public:
    explicit InstanceLockFile(std::filesystem::path file);
    ~InstanceLockFile();
    InstanceLockFile(const InstanceLockFile&) = delete;
    InstanceLockFile& operator=(const InstanceLockFile&) = delete;

    // Takes the lock: true when this object holds it now (also when it already
    // did), false when another process holds it. Never waits. Throws
    // SingleInstanceError when the folder cannot be made or the file cannot be
    // used; what() names the file and the reason.
    bool tryLock();

    bool held() const { return fd_ >= 0; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace orvanta
