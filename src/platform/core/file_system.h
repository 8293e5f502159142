// Files: folders, existence, append-only handles, whole-file reads and atomic writes.
//
// The log appends through an AppendFile; the face file is read whole and
// replaced atomically, so it always holds either the old or the new content.
//
//   FileSystem& fs = platformServices().fileSystem();
//   fs.createDirectories(dir);                       // errors are the caller's to ignore
//   if (!fs.exists(file)) fs.createFile(file);
//   if (fs.isAbsent(faceFile)) ...                   // nothing there for sure; throws when it cannot tell
//   std::unique_ptr<AppendFile> log = fs.openForAppend(file);
//   if (log) log->write(bytesOf(line));
//   fs.writeAtomically(faceFile, blob);              // throws FileSystemError
//
// Implementations are safe to call from any thread; one AppendFile is used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>

#include "platform/core/secure_bytes.h"

namespace orvanta {

// A failed read or write; what() names the file and the system's reason.
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file opened for writing at its end. It stays attached to the file it
// opened: removing or renaming that file does not move it to a new one.
class AppendFile {
public:
    virtual ~AppendFile() = default;
    // Appends all of `bytes`; false when the system refused (a full disk, an I/O error).
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Creates `dir` and any missing parents; true when it exists as a folder afterwards.
    virtual bool createDirectories(const std::filesystem::path& dir) = 0;
    // Whether anything is at `path`; false also when the system cannot tell.
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // True only when the system says plainly that nothing is at `path` (no such
    // file, and no symbolic link there either). Throws FileSystemError when it
    // cannot tell: a folder on the way that may not be searched, a symbolic
    // link that leads nowhere or in a loop, a file where a folder should be.
    virtual bool isAbsent(const std::filesystem::path& path) const = 0;
    // Creates an empty file, readable and writable by the user only, when nothing
    // is at `path`; never truncates. True when a file is there afterwards.
    virtual bool createFile(const std::filesystem::path& path) = 0;
    // Opens an existing regular file for appending, without waiting and
    // without following a symbolic link at `path`; nullptr when it is missing,
    // cannot be opened, or is not a regular file (a FIFO, a device, a link).
    virtual std::unique_ptr<AppendFile> openForAppend(const std::filesystem::path& path) = 0;
    // How much a whole-file read takes, and whether it follows a link.
    struct ReadLimits {
        // A file larger than this cannot be read (FileSystemError).
        std::size_t maxBytes = 16u << 20;
        // Whether a symbolic link at the path itself is followed; when not,
        // a link there cannot be read. Files Orvanta writes are never links.
        bool followLinks = true;
    };

    // The whole content of the file; throws FileSystemError when it cannot be
    // read: no file, not a regular file (a FIFO or a device is never waited
    // on), larger than the limit, a link that is not to be followed, a read
    // error. A blocking call (runtime/scoped_blocking_call.h), marked here for
    // every backend: a whole file of up to the limit comes off the disk.
    Bytes read(const std::filesystem::path& path, const ReadLimits& limits) const;
    // read with the default limits: at most 16 MiB, links followed.
    Bytes read(const std::filesystem::path& path) const { return read(path, ReadLimits{}); }
    // Replaces the file's content in one step: the new bytes go to a temporary file
    // in the same folder, which is flushed to disk and renamed over `path`. Throws
    // FileSystemError (the folder missing, no space, no permission); the old file
    // is then untouched. A blocking call, marked here for every backend.
    void writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
    // Removes the file at `path`; true when one was removed.
    virtual bool remove(const std::filesystem::path& path) = 0;

protected:
    virtual Bytes doRead(const std::filesystem::path& path, const ReadLimits& limits) const = 0;
    virtual void doWriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace orvanta
