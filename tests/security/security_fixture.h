// The platform a security test runs on: a virtual-time runtime, the
// in-memory keyring with a scripted presence check, real AES-GCM with
// predictable nonces, the real file system in a temporary data folder, and a
// keyboard permission the test sets. The session starts closed and is closed
// again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "platform/linux/core/posix_file_system.h"
#include "platform/platform_services.h"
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
