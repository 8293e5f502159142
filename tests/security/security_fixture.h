// The platform a security test runs on: a virtual-time runtime, the
// in-memory keyring with a scripted presence check, real AES-GCM with
// predictable nonces, the real file system in a temporary data folder, and a
// keyboard permission the test sets. The session starts closed and is closed
// again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/file_system.h"
#include "platform/linux/core/posix_file_system.h"
#include "platform/core/platform_services.h"
#include "runtime/scoped_blocking_call.h"
#include "security/secure_credential_manager.h"
#include "support/fakes/fake_accessibility_trust.h"
#include "support/fakes/fake_app_paths.h"
#include "support/fakes/fake_crypto.h"
#include "support/fakes/fake_keychain_store.h"
#include "support/fakes/fake_presence_authenticator.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_runtime.h"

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
    Bytes read(const std::filesystem::path& path) const override {
        if (failRead) throw FileSystemError("cannot read " + path.string() + ": Input/output error");
        return real_.read(path);
    }
    void writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override {
        real_.writeAtomically(path, bytes);
    }
    bool remove(const std::filesystem::path& path) override { return real_.remove(path); }

    bool failRead = true;

private:
    FileSystem& real_;
};

class SecurityFixture : public ::testing::Test {
protected:
    SecurityFixture() {
        paths.dataDir = temp.path() / "share" / "Orvanta";
        SecureCredentialManager::setSessionKey(std::nullopt);
    }
    ~SecurityFixture() override { SecureCredentialManager::setSessionKey(std::nullopt); }

    PlatformServices services() {
        PlatformServices s;
        s.crypto = &crypto;
        s.keychain = &keychain;
        s.presence = &presence;
        s.fileSystem = &fileSystem;
        s.paths = &paths;
        s.accessibility = &accessibility;
        return s;
    }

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

    TestRuntime runtime;
    TemporaryDirectory temp;
    FakeCrypto crypto;
    FakePresenceAuthenticator presence;
    FakeKeychainStore keychain{&presence};
    PosixFileSystem fileSystem;
    FakeAppPaths paths;
    FakeAccessibilityTrust accessibility;
    ScopedPlatformServices scope{services()};
};

}  // namespace orvanta::testing
