// POSIX helpers: 0700 folders, whole-file reads, write-fsync-rename and full writes.
#include "platform/linux/core/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/file_system.h"

namespace orvanta::posix {

namespace {

// Closes a descriptor when it goes out of scope.
class FdGuard {
public:
    // Takes ownership of `fd`. A negative value means there is nothing to close.
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over; the guard no longer closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports the result (close can report a delayed write error).
    int closeNow() {
        // fd_ becomes -1 even when close fails, so the destructor never closes the same number a
        // second time.
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

}  // namespace

// For example, ("cannot open", "/tmp/x", ENOENT) gives "cannot open /tmp/x: " followed by the
// system's message for ENOENT.
std::string describeFailure(const char* what, const std::filesystem::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::generic_category().message(err);
}

// Works from the top down by recursion. For "a/b/c" when only "a" exists, the recursion stops at
// "a" and then makes a/b and a/b/c. A stat error in `ec` counts as "not a folder". `parent != dir`
// ends the recursion at "/", whose parent is itself.
bool makeDirectories(const std::filesystem::path& dir) noexcept {
    if (dir.empty()) return false;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    const auto parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !makeDirectories(parent)) return false;
    // EEXIST is accepted here because someone else may have made the path meanwhile. The check on
    // the next line still rejects a plain file that took the name.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(dir, ec);
}

// Private, and reached only through openRegularFileIfPresent, so fd_ always belongs to a regular
// file that has already been checked.
RegularFile::RegularFile(int fd, std::filesystem::path path, const struct stat& info)
    : fd_(fd), path_(std::move(path)), info_(info) {}

// The source is left holding -1, so its destructor does not close the descriptor that has moved
// here.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), info_(other.info_) {}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Reads with pread from offset 0, so the descriptor's file position is neither used nor moved.
// That is why this method can be const and can be called more than once.
Bytes RegularFile::readAll(std::size_t maxBytes) const {
    const auto tooLarge = [&] {
        return FileSystemError("cannot read " + path_.string() + ": larger than " + std::to_string(maxBytes) +
                               " bytes");
    };
    // First check, against the size recorded at open. With maxBytes 4096, a 5000-byte file throws
    // before anything is read.
    if (info_.st_size < 0 || static_cast<std::uintmax_t>(info_.st_size) > maxBytes) throw tooLarge();
    Bytes content;
    content.reserve(static_cast<std::size_t>(info_.st_size));
    // Reads 64 KiB at a time until pread returns 0, not until st_size is reached. A file that
    // shrank simply ends early, and one that grew is caught by the check below.
    std::uint8_t buffer[64 * 1024];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
        if (n < 0) {
            // An interrupted read is retried at the same offset.
            if (errno == EINTR) continue;
            throw FileSystemError(describeFailure("cannot read", path_, errno));
        }
        if (n == 0) break;
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) throw tooLarge();  // it grew meanwhile
        content.insert(content.end(), buffer, buffer + n);
        offset += n;
    }
    return content;
}

std::optional<RegularFile> openRegularFileIfPresent(const std::filesystem::path& path, Links links) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The fstat check below
    // then refuses anything that is not a regular file.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    FdGuard fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const int err = errno;
        // ENOTDIR means some folder on the way is not a folder, which is treated as "no file"
        // rather than as an error.
        if (err == ENOENT || err == ENOTDIR) return std::nullopt;
        // With O_NOFOLLOW, a symbolic link as the last component fails with ELOOP. With
        // Links::follow, ELOOP means a loop of links and falls through to the generic message.
        if (err == ELOOP && links == Links::refuse) {
            throw FileSystemError("cannot open " + path.string() + ": a symbolic link, which is not followed here");
        }
        throw FileSystemError(describeFailure("cannot open", path, err));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw FileSystemError(describeFailure("cannot look at", path, errno));
    // fstat runs on the descriptor itself, so the check applies to what was actually opened. If it
    // fails, FdGuard closes the descriptor.
    if (!S_ISREG(info.st_mode)) throw FileSystemError("cannot read " + path.string() + ": not a regular file");
    // release() passes ownership to RegularFile, so the guard does not close the descriptor.
    return RegularFile(fd.release(), path, info);
}

Bytes readWholeFile(const std::filesystem::path& path, std::size_t maxBytes, Links links) {
    std::optional<RegularFile> file = openRegularFileIfPresent(path, links);
    // Absence becomes an ENOENT failure here, unlike readFileIfPresent.
    if (!file) throw FileSystemError(describeFailure("cannot open", path, ENOENT));
    return file->readAll(maxBytes);
}

std::optional<Bytes> readFileIfPresent(const std::filesystem::path& path, std::size_t maxBytes, Links links) {
    std::optional<RegularFile> file = openRegularFileIfPresent(path, links);
    if (!file) return std::nullopt;
    return file->readAll(maxBytes);
}

std::filesystem::path ownFileBehindLink(const std::filesystem::path& path) {
    struct stat entry {};
    // Returns `path` unchanged when lstat fails (nothing is there) or when the entry is not a
    // link.
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
    std::error_code ec;
    // canonical resolves the whole chain of links. A link to nothing gets its own message, and a
    // loop or any other error gets the generic one.
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) {
            throw FileSystemError("cannot follow " + path.string() + ": a symbolic link to nothing");
        }
        throw FileSystemError(describeFailure("cannot follow", path, ec.value()));
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) throw FileSystemError(describeFailure("cannot follow", path, errno));
    if (!S_ISREG(info.st_mode)) {
        throw FileSystemError("cannot read " + path.string() + ": a symbolic link to " + target.string() +
                              ", which is not a regular file");
    }
    // The owner must be the effective user id, not the real one.
    if (info.st_uid != ::geteuid()) {
        throw FileSystemError("cannot read " + path.string() + ": a symbolic link to " + target.string() +
                              ", which belongs to another user");
    }
    return target;
}

// After a short write the span advances by n and the loop continues. EINTR retries. Any other
// error returns false with errno still set from write, which writeFileAtomically reads.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::optional<mode_t> mode) {
    // The temporary file sits in the same folder, so the rename stays within one file system.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // For example, "defaults.json" becomes ".defaults.json.orvanta-tmp-XXXXXX". mkostemp
    // overwrites the XXXXXX in place, which is why a writable NUL-terminated buffer is needed.
    const std::string temporaryName = "." + path.filename().string() + std::string(atomicWriteMarker) + "XXXXXX";
    std::string pattern = (folder / temporaryName).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    FdGuard fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) throw FileSystemError(describeFailure("cannot write", path, errno));
    // Read back only after mkostemp has filled in the six characters.
    const std::filesystem::path temporary(name.data());

    // Removes the temporary file before throwing, so `path` keeps its old content.
    auto fail = [&](const char* what, int err) {
        ::unlink(temporary.c_str());
        throw FileSystemError(describeFailure(what, path, err));
    };
    // `& 0777` keeps only the permission bits and drops setuid, setgid and sticky.
    if (mode && ::fchmod(fd.get(), *mode & 0777) != 0) fail("cannot write", errno);
    if (!writeAll(fd.get(), bytes)) fail("cannot write", errno);
    // Flushed before the rename. Otherwise a crash could leave `path` naming a file whose data
    // never reached the disk.
    if (::fsync(fd.get()) != 0) fail("cannot flush", errno);
    // The result of close is checked because close can report a delayed write error. After this
    // call the guard holds -1.
    if (fd.closeNow() != 0) fail("cannot write", errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot replace", errno);

    // Make the rename itself durable; a folder that cannot be flushed changes nothing for the caller.
    FdGuard dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

// For example, ".a.orvanta-tmp-Ab12Cd" is the shortest match: 1 + 1 + 13 + 6 = 21 characters.
bool isAtomicWriteLeftover(std::string_view name) {
    constexpr std::size_t suffixLength = 6;  // mkostemp's XXXXXX
    const std::size_t tail = atomicWriteMarker.size() + suffixLength;
    // ".", the target's name (at least one character), the marker, the suffix.
    if (name.size() < 1 + 1 + tail || name.front() != '.') return false;
    // The marker is found by counting from the end, so the target's own name may itself contain
    // the marker text.
    const std::size_t markerAt = name.size() - tail;
    if (name.substr(markerAt, atomicWriteMarker.size()) != atomicWriteMarker) return false;
    for (char c : name.substr(markerAt + atomicWriteMarker.size())) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void tidyPrivateFolder(const std::filesystem::path& dir) noexcept {
    FdGuard dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A missing folder returns quietly and is not created.
    if (dirFd.get() < 0) return;
    struct stat info {};
    // Masking with 07777 means that setuid, setgid or sticky bits also count as a wrong mode.
    if (::fstat(dirFd.get(), &info) == 0 && (info.st_mode & 07777) != 0700) ::fchmod(dirFd.get(), 0700);

    // dup is needed because fdopendir takes over its descriptor and closedir closes it, while
    // dirFd is still needed for fstatat and unlinkat.
    const int listFd = ::dup(dirFd.get());
    if (listFd < 0) return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    // Names are collected first and removed only after the listing is closed, so nothing is
    // unlinked while readdir is still walking the folder.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        if (isAtomicWriteLeftover(entry->d_name)) leftovers.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : leftovers) {
        struct stat entryInfo {};
        // Not following links, and removing only regular files, leaves alone any link, folder or
        // FIFO whose name happens to match. Paths are resolved relative to dirFd.
        if (::fstatat(dirFd.get(), name.c_str(), &entryInfo, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entryInfo.st_mode)) {
            ::unlinkat(dirFd.get(), name.c_str(), 0);
        }
    }
}

}  // namespace orvanta::posix
