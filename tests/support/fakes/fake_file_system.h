// FileSystem in memory, with failures a test can switch on.
//
// Files live in folders that must exist first, as on disk. An AppendFile stays
// attached to the file it opened, as a descriptor stays attached to its inode:
// after `remove`, its writes go on into the removed file, not a new one.
// read and writeAtomically are blocking calls, marked at the seam as for the
// real file system.
//
//   FakeFileSystem fs;
//   fs.failCreateFile = true;                 // the log cannot create its file
//   ...
//   EXPECT_EQ(fs.contents("/logs/orvanta.log"), "…\n");
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/core/file_system.h"

namespace orvanta::testing {

class FakeFileSystem final : public FileSystem {
public:
    FakeFileSystem();

    bool createDirectories(const std::filesystem::path& dir) override;
    bool exists(const std::filesystem::path& path) const override;
    bool isAbsent(const std::filesystem::path& path) const override;
    bool createFile(const std::filesystem::path& path) override;
    std::unique_ptr<AppendFile> openForAppend(const std::filesystem::path& path) override;
    bool remove(const std::filesystem::path& path) override;

    // Puts a file (and its folders) in place without counting anything.
    void putFile(const std::filesystem::path& path, const std::string& content);
    std::optional<std::string> contents(const std::filesystem::path& path) const;
    bool isDirectory(const std::filesystem::path& path) const;

    std::atomic<bool> failCreateDirectories{false};
    std::atomic<bool> failCreateFile{false};
    std::atomic<bool> failOpen{false};
    std::atomic<bool> failRead{false};
    // The system cannot tell whether anything is at a path (a folder on the
    // way that may not be searched): isAbsent throws, exists answers false.
    std::atomic<bool> failLookUp{false};
    std::atomic<bool> failAtomicWrite{false};

    std::atomic<int> createFileCalls{0};
    std::atomic<int> openCalls{0};

    // Shared with open AppendFiles, which may outlive the file system.
    struct State {
        std::mutex mutex;
        std::set<std::filesystem::path> directories;
        std::map<std::filesystem::path, std::shared_ptr<std::string>> files;
        std::atomic<bool> failAppendWrites{false};
        std::atomic<int> appendWrites{0};
    };
    // Makes every AppendFile write fail (a full disk) while set.
    void setAppendWritesFail(bool fail) { state_->failAppendWrites = fail; }
    int appendWrites() const { return state_->appendWrites; }

private:
    // Honours the size limit as the real one does; there are no links here.
    Bytes doRead(const std::filesystem::path& path, const ReadLimits& limits) const override;
    void doWriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override;
    bool parentExists(const std::filesystem::path& path) const;  // with the lock held

    std::shared_ptr<State> state_;
};

}  // namespace orvanta::testing
