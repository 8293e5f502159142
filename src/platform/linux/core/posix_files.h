// Small POSIX file helpers shared by the file-system and settings backends.
#pragma once

#include <sys/types.h>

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

// Reads the whole file; throws FileSystemError.
Bytes readWholeFile(const std::filesystem::path& path);
// Reads the whole file; nothing when there is no file at `path` (ENOENT, or a
// path through something that is not a folder). Any other failure throws
// FileSystemError: a file that is there but cannot be read is not "no file".
std::optional<Bytes> readFileIfPresent(const std::filesystem::path& path);

// What sets writeFileAtomically's temporary files apart from anything a person
// or another program puts beside the file.
inline constexpr std::string_view atomicWriteMarker = ".orvanta-tmp-";

// Writes `bytes` to a new temporary file beside `path` (mode 0600), flushes it
// to disk, renames it over `path` and flushes the folder. Throws
// FileSystemError; on failure the temporary file is gone and `path` untouched.
// The temporary file is named ".<file name>.orvanta-tmp-XXXXXX" (six letters
// or digits); a process killed while writing leaves it behind (see
// tidyPrivateFolder).
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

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
