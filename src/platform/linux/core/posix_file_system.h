// FileSystem on POSIX calls: folders made with mode 0700, files created with
// mode 0600 (whatever the umask), files opened with O_APPEND, atomic
// replacement by write, fsync and rename. Every open is non-blocking and takes
// only regular files, so nothing put at a path (a FIFO, a device) can hang the
// caller.
#pragma once

#include "platform/core/file_system.h"

namespace orvanta {

class PosixFileSystem final : public FileSystem {
public:
    bool createDirectories(const std::filesystem::path& dir) override;
    bool exists(const std::filesystem::path& path) const override;
    bool isAbsent(const std::filesystem::path& path) const override;
    bool createFile(const std::filesystem::path& path) override;
    std::unique_ptr<AppendFile> openForAppend(const std::filesystem::path& path) override;
    bool remove(const std::filesystem::path& path) override;

private:
    Bytes doRead(const std::filesystem::path& path, const ReadLimits& limits) const override;
    void doWriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override;
};

}  // namespace orvanta
