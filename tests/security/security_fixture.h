// The platform a security test runs on: the test environment with the real
// file system (the data folder in a temporary directory), its in-memory
// keyring with a scripted presence check, real AES-GCM with predictable
// nonces and a keyboard permission the test sets. The session starts closed
// and the environment closes it again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/file_system.h"
#include "platform/core/platform_services.h"
#include "runtime/scoped_blocking_call.h"
#include "security/secure_credential_manager.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta::testing {

// The real file system, except that reading whole files fails (a disk error,
// a file the user may not read) while `failRead` is set.
class ReadFailingFileSystem final : public FileSystem {
public:
    explicit ReadFailingFileSystem(FileSystem& real) : real_(real) {}

    bool createDirectories(const std::filesystem::path& dir) override { return real_.createDirectories(dir); }
    bool exists(const std::filesystem::path& path) const override { return real_.exists(path); }
    bool isAbsent(const std::filesystem::path& path) const override { return real_.isAbsent(path); }
    bool createFile(const std::filesystem::path& path) override { return real_.createFile(path); }
    std::unique_ptr<AppendFile> openForAppend(const std::filesystem::path& path) override {
        return real_.openForAppend(path);
    }
    bool remove(const std::filesystem::path& path) override { return real_.remove(path); }

    bool failRead = true;

private:
    Bytes doRead(const std::filesystem::path& path, const ReadLimits& limits) const override {
        if (failRead) throw FileSystemError("cannot read " + path.string() + ": Input/output error");
        return real_.read(path, limits);
    }
    void doWriteAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override {
        real_.writeAtomically(path, bytes);
    }

    FileSystem& real_;
};

class SecurityFixture : protected TestEnvironment, public ::testing::Test {
protected:
    SecurityFixture() : SecurityFixture(Options{}) {}
    // `options` with the real file system added.
    explicit SecurityFixture(Options options) : TestEnvironment(withRealFileSystem(options)) {}

    // A session key made here and held in memory, as after an unlock.
    static SecureBytes testKey(std::uint8_t fill = 0x42) { return SecureBytes(32, fill); }
    void openSession(std::uint8_t fill = 0x42) { SecureCredentialManager::setSessionKey(testKey(fill)); }

    std::filesystem::path faceFile() const { return *paths.dataDir / "face-identities.enc"; }

    // Runs `fn`, a blocking call into the keyring, the face file or the log,
    // on the test's own thread, which the runtime makes the user-interface
    // thread: for the test to stage what it starts from or to look at what
    // the code under test left behind.
    template <class F>
    static decltype(auto) allowBlocking(F&& fn) {
        ScopedAllowBlocking allow("the test stages or inspects stored data itself");
        return std::forward<F>(fn)();
    }

private:
    static Options withRealFileSystem(Options options) {
        options.realFileSystem = true;
        return options;
    }
};

}  // namespace orvanta::testing
