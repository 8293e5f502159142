// The platform a coordinator test runs on: the test environment's fakes on
// virtual time, a scripted camera and model runtime, and helpers that stage a
// session, a stored password and enrolled faces, and deliver session events.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/secure_bytes.h"
#include "runtime/background.h"
#include "security/face_enrollment_store.h"
#include "security/face_fixtures.h"
#include "security/keychain.h"
#include "security/secure_credential_manager.h"
#include "support/fakes/fake_capture_system.h"
#include "support/fakes/fake_model_runtime.h"
#include "support/test_environment.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

// The coordinator's private steps that the tests call on their own.
class UnlockCoordinatorTestAccess {
public:
    static Task<bool> injectPassword(std::shared_ptr<UnlockCoordinator> coordinator, std::int64_t generation) {
        return UnlockCoordinator::injectPassword(std::move(coordinator), generation);
    }
};

namespace testing {

using namespace std::chrono_literals;

class CoordinatorTest : protected TestEnvironment, public ::testing::Test {
public:
    CoordinatorTest() { modelRuntime.outputs = {{"embedding", std::vector<float>(128, 0.5f)}}; }

    // Creates the coordinator and lets its warm-up job run.
    std::shared_ptr<UnlockCoordinator> makeCoordinator() {
        auto coordinator = UnlockCoordinator::create(sessionEvents, capture, modelRuntime, accessibility, &keyboard, faceAnalyzer);
        runtime.background.runAll();
        runtime.ui.runUntilIdle();
        return coordinator;
    }

    void openSession() { SecureCredentialManager::setSessionKey(SecureBytes(32, 0x42)); }

    // Seals `password` under the open session and keeps it as the password item.
    void storePassword(const std::string& password) {
        const Bytes sealed = SecureCredentialManager::encrypt(
            std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
        keychain.put(Keychain::encryptedPasswordAccount, SecureBytes(sealed.begin(), sealed.end()),
                     ItemProtection::whenUnlockedThisDeviceOnly);
    }

    // Enrols one identity made with an embedder of `modelIdentifier` (the session must be open).
    void enroll(const std::string& modelIdentifier = "sface-2021dec") {
        auto store = FaceEnrollmentStore::shared();
        runtime.ui.runUntilIdle();
        store->reload();
        StubEmbedder embedder(modelIdentifier);
        store->upsertIdentity(std::nullopt, "나", {sampleWith(0.25f)}, embedder);
    }

    // Everything a scan needs: an open session, a stored password, an enrolled face.
    void stageEverything() {
        openSession();
        storePassword("hunter2");
        enroll();
    }

    // Delivers `event` with the session answering `locked` and lets the handler run.
    void deliver(SessionEvent event, bool locked) {
        sessionEvents.setScreenLocked(locked);
        sessionEvents.deliver(event);
        runtime.ui.runUntilIdle();
    }

    // Forgets the lines logged so far for newLog and logCount.
    void markLog() { logMark_ = log.messages().size(); }
    // The lines logged since markLog.
    std::vector<std::string> newLog() {
        auto messages = log.messages();
        messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(logMark_));
        return messages;
    }
    // How many lines since markLog begin with `prefix`.
    std::size_t logCount(const std::string& prefix) {
        const auto messages = newLog();
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.rfind(prefix, 0) == 0;
        }));
    }

    FakeCaptureSystem capture;
    FakeModelRuntime modelRuntime;

private:
    std::size_t logMark_ = 0;
};

}  // namespace testing
}  // namespace orvanta
