// FakeFileSystem: folders and files in maps, attached handles, scripted failures.
#include "support/fakes/fake_file_system.h"

namespace orvanta::testing {

namespace {

// The handle shares ownership of both the State and the file's string. It keeps working after the
// FakeFileSystem is destroyed, and after its path is removed or rewritten.
class FakeAppendFile final : public AppendFile {
public:
    FakeAppendFile(std::shared_ptr<FakeFileSystem::State> state, std::shared_ptr<std::string> file)
        : state_(std::move(state)), file_(std::move(file)) {}

    // Every write is counted, failed ones included. The fail flag is checked before the lock is
    // taken, and a failed write leaves the file unchanged.
    bool write(std::span<const std::uint8_t> bytes) override {
        ++state_->appendWrites;
        if (state_->failAppendWrites) return false;
        std::lock_guard lock(state_->mutex);
        file_->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }

private:
    std::shared_ptr<FakeFileSystem::State> state_;
    std::shared_ptr<std::string> file_;
};

}  // namespace

// The root folder exists from the start, so parent checks on paths just under "/" succeed.
FakeFileSystem::FakeFileSystem() : state_(std::make_shared<State>()) {
    state_->directories.insert("/");
}

// A path with no parent component, such as a bare relative name, counts as having a parent. The
// caller must already hold state_->mutex.
bool FakeFileSystem::parentExists(const std::filesystem::path& path) const {
    const auto parent = path.parent_path();
    return parent.empty() || state_->directories.count(parent) > 0;
}

// Each prefix of the path is added in turn, so "/a/b" inserts "/", "/a" and "/a/b". When a prefix
// turns out to be a file, the call returns false, but the folders added before that prefix stay in
// place.
bool FakeFileSystem::createDirectories(const std::filesystem::path& dir) {
    if (failCreateDirectories) return false;
    std::lock_guard lock(state_->mutex);
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (state_->files.count(partial) > 0) return false;  // a file stands in the way
        state_->directories.insert(partial);
    }
    return true;
}

// When failLookUp is set, this answers false while isAbsent throws, so the two calls disagree the
// way the header describes.
bool FakeFileSystem::exists(const std::filesystem::path& path) const {
    if (failLookUp) return false;
    std::lock_guard lock(state_->mutex);
    return state_->files.count(path) > 0 || state_->directories.count(path) > 0;
}

bool FakeFileSystem::isAbsent(const std::filesystem::path& path) const {
    if (failLookUp) throw FileSystemError("cannot look at " + path.string() + ": Permission denied");
    std::lock_guard lock(state_->mutex);
    return state_->files.count(path) == 0 && state_->directories.count(path) == 0;
}

// The call is counted even when it fails. A file already at the path is left untouched and
// reported as success. A folder at the path, or a missing parent, gives false.
bool FakeFileSystem::createFile(const std::filesystem::path& path) {
    ++createFileCalls;
    if (failCreateFile) return false;
    std::lock_guard lock(state_->mutex);
    if (state_->files.count(path) > 0) return true;
    if (!parentExists(path) || state_->directories.count(path) > 0) return false;
    state_->files[path] = std::make_shared<std::string>();
    return true;
}

// A null result means either failOpen is set or no file exists at the path. Otherwise the handle
// attaches to the file's current string.
std::unique_ptr<AppendFile> FakeFileSystem::openForAppend(const std::filesystem::path& path) {
    ++openCalls;
    if (failOpen) return nullptr;
    std::lock_guard lock(state_->mutex);
    auto it = state_->files.find(path);
    if (it == state_->files.end()) return nullptr;
    return std::make_unique<FakeAppendFile>(state_, it->second);
}

// The size limit is inclusive. A file of exactly maxBytes is returned, and one byte more throws.
Bytes FakeFileSystem::doRead(const std::filesystem::path& path, const ReadLimits& limits) const {
    if (failRead) throw FileSystemError("cannot read " + path.string() + ": Input/output error");
    std::lock_guard lock(state_->mutex);
    auto it = state_->files.find(path);
    if (it == state_->files.end()) {
        throw FileSystemError("cannot open " + path.string() + ": No such file or directory");
    }
    if (it->second->size() > limits.maxBytes) {
        throw FileSystemError("cannot read " + path.string() + ": larger than " + std::to_string(limits.maxBytes) +
                              " bytes");
    }
    return Bytes(it->second->begin(), it->second->end());
}

void FakeFileSystem::doWriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    if (failAtomicWrite) throw FileSystemError("cannot write " + path.string() + ": No space left on device");
    std::lock_guard lock(state_->mutex);
    if (!parentExists(path)) throw FileSystemError("cannot write " + path.string() + ": No such file or directory");
    // A new file replaces the old one; handles on the old one keep it.
    state_->files[path] = std::make_shared<std::string>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Only files are removed. A folder path, or a path with nothing at it, answers false and changes
// nothing.
bool FakeFileSystem::remove(const std::filesystem::path& path) {
    std::lock_guard lock(state_->mutex);
    return state_->files.erase(path) > 0;
}

// Parent folders are created with no check for a file in the way, and no counter or failure flag
// is consulted.
void FakeFileSystem::putFile(const std::filesystem::path& path, const std::string& content) {
    std::lock_guard lock(state_->mutex);
    std::filesystem::path partial;
    for (const auto& part : path.parent_path()) {
        partial /= part;
        state_->directories.insert(partial);
    }
    state_->files[path] = std::make_shared<std::string>(content);
}

// The content is returned as a copy, so it is not affected by later appends.
std::optional<std::string> FakeFileSystem::contents(const std::filesystem::path& path) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->files.find(path);
    if (it == state_->files.end()) return std::nullopt;
    return *it->second;
}

bool FakeFileSystem::isDirectory(const std::filesystem::path& path) const {
    std::lock_guard lock(state_->mutex);
    return state_->directories.count(path) > 0;
}

}  // namespace orvanta::testing
