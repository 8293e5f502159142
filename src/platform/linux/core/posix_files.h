// Small POSIX file helpers shared by the file-system and settings backends.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/secure_bytes.h"

namespace orvanta::posix {

// "<what> <path>: <strerror(err)>", the text of every FileSystemError thrown here.
std::string describeFailure(const char* what, const std::filesystem::path& path, int err);

// Creates `dir` and its missing parents with mode 0700 (the rule for folders made
// under the user's XDG directories); true when it is a folder afterwards.
bool makeDirectories(const std::filesystem::path& dir) noexcept;

// What a read does with a symbolic link at the path itself (links in the
// folders on the way are always followed).
enum class Links {
    // Read what the link leads to: files that others keep, such as the machine ID.
    follow,
    // Refuse it: files that Orvanta writes itself, which it never makes a link.
    refuse,
};

// A regular file opened for reading, with what fstat told of it when it was
// opened. Closes its descriptor when it goes.
class RegularFile {
public:
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // What fstat said right after opening: size, inode, times.
    const struct stat& info() const { return info_; }

    // The whole content from the start. Throws FileSystemError when reading
    // fails or the file holds more than `maxBytes` (by its size, or by what
    // reading finds, should it grow meanwhile).
    Bytes readAll(std::size_t maxBytes) const;

private:
    friend std::optional<RegularFile> openRegularFileIfPresent(const std::filesystem::path& path, Links links);
    RegularFile(int fd, std::filesystem::path path, const struct stat& info);

    int fd_;
    std::filesystem::path path_;
    struct stat info_;
};

// Opens the file at `path` for reading without ever waiting: the open does not
// block (a FIFO or a device there cannot hold the caller), and only a regular
// file is taken. Nothing when there is no file (ENOENT, or a path through
// something that is not a folder). Throws FileSystemError for anything else:
// a file that cannot be opened, something that is not a regular file, a
// symbolic link when `links` is refuse.
std::optional<RegularFile> openRegularFileIfPresent(const std::filesystem::path& path, Links links);

// Reads the whole regular file, at most `maxBytes` of it; throws
// FileSystemError (no file there included), as openRegularFileIfPresent and
// RegularFile::readAll do.
Bytes readWholeFile(const std::filesystem::path& path, std::size_t maxBytes, Links links);
// Reads the whole regular file, at most `maxBytes` of it; nothing when there
// is no file at `path`. Any other failure throws FileSystemError: a file that
// is there but cannot be read, is not a regular file or is too large is not
// "no file".
std::optional<Bytes> readFileIfPresent(const std::filesystem::path& path, std::size_t maxBytes, Links links);

// Where a file that may be kept as a symbolic link (as dotfile managers keep
// files) really is: `path` itself when it is no symbolic link, or when nothing
// is there; when it is one, the file it leads to through every further link,
// which must be a regular file of this user. Throws FileSystemError for a
// link that leads nowhere (to nothing, or round in a loop), to something that
// is not a regular file (a FIFO, a device, a folder) or to another user's
// file. It opens nothing, so nothing there can hold the caller up.
std::filesystem::path ownFileBehindLink(const std::filesystem::path& path);

// What sets writeFileAtomically's temporary files apart from anything a person
// or another program puts beside the file.
inline constexpr std::string_view atomicWriteMarker = ".orvanta-tmp-";

// Writes `bytes` to a new temporary file beside `path` (mode 0600, or `mode`'s
// permission bits when given: a file replaced keeps its own), flushes it to
// disk, renames it over `path` and flushes the folder. Throws
// FileSystemError; on failure the temporary file is gone and `path` untouched.
// The temporary file is named ".<file name>.orvanta-tmp-XXXXXX" (six letters
// or digits); a process killed while writing leaves it behind (see
// tidyPrivateFolder). It blocks on the flush; the callers mark that: the
// FileSystem and DefaultsStore seams at their fronts, a caller outside a seam
// front itself.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::optional<mode_t> mode = std::nullopt);

// Whether `name` is one of writeFileAtomically's temporary files: ".", at
// least one character, ".orvanta-tmp-", then six letters or digits. A
// hand-made ".defaults.json.backup" or ".notes.txt.old123" is not.
bool isAtomicWriteLeftover(std::string_view name);

// Tidies a folder that belongs to Orvanta alone, when it exists: sets its mode
// to 0700 (whatever it was made with) and removes the temporary files that
// writeFileAtomically left behind when a process was killed mid-write. Only
// regular files are removed; nothing else in the folder is touched, and a
// missing folder is not created. Failures are ignored.
void tidyPrivateFolder(const std::filesystem::path& dir) noexcept;

// Writes all of `bytes` to `fd`, retrying after interruptions and short writes.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace orvanta::posix
