// The whole-file read and the atomic write, each marked as a blocking call
// before it reaches the backend.
#include "platform/core/file_system.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

Bytes FileSystem::read(const std::filesystem::path& path, const ReadLimits& limits) const {
    ScopedBlockingCall blocking("FileSystem::read");
    return doRead(path, limits);
}

void FileSystem::writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    ScopedBlockingCall blocking("FileSystem::writeAtomically");
    doWriteAtomically(path, bytes);
}

}  // namespace orvanta
