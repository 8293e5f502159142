// The blocking seams mark their calls at the front, for every implementation:
// a fake called on the user-interface thread trips the check under the same
// name a real backend does ("Seam::member"), an allowance lets it pass, and
// other threads may call it freely. One table row per blocking member.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_rule_slips.h"
#include "support/fakes/fake_capture_system.h"
#include "support/fakes/fake_defaults_store.h"
#include "support/fakes/fake_file_system.h"
#include "support/fakes/fake_keyboard_event_poster.h"
#include "support/fakes/fake_keychain_store.h"
#include "support/fakes/fake_model_runtime.h"
#include "support/fakes/fake_presence_authenticator.h"
#include "support/fakes/fake_session_events.h"
#include "support/fakes/fake_single_instance.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

// One of each fake behind a blocking seam.
struct Fakes {
    // Presence must be declared before keychain, because keychain is built from presence's address
    // and members are constructed in declaration order.
    FakePresenceAuthenticator presence;
    FakeKeychainStore keychain{&presence};
    FakeCaptureSystem capture;
    FakeFileSystem files;
    FakeDefaultsStore defaults;
    FakeKeyboardEventPoster keyboard;
    FakeSessionEvents session;
    FakeModelRuntime models;
    FakeSingleInstance instance;
};

// The member text does three jobs: it is matched in the death message, in the slip line and, after
// rewriting, in the test name.
struct FrontCase {
    const char* member;  // the name the front marks the call with
    std::function<void(Fakes&)> call;
};

// Shared inputs for the keychain and file-system rows. Any valid values will do, since only the
// thread check is under test.
const KeychainItemRef item{FakeKeychainStore::defaultService, "sessionKey"};
const std::vector<std::uint8_t> value{1, 2, 3};

// Each row calls one blocking member on a fresh set of fakes. The read row seeds its file first
// with putFile. The slip test expects exactly one logged line per row, so that seeding must not
// itself count as a blocking call.
const std::vector<FrontCase> fronts = {
    {"KeychainStore::copyMatching", [](Fakes& f) { f.keychain.copyMatching(item, true, std::nullopt); }},
    {"KeychainStore::update", [](Fakes& f) { f.keychain.update(item, value); }},
    {"KeychainStore::add", [](Fakes& f) { f.keychain.add(item, value, ItemProtection::whenUnlockedThisDeviceOnly); }},
    {"KeychainStore::remove", [](Fakes& f) { f.keychain.remove(item); }},
    {"PresenceAuthenticator::confirmUser", [](Fakes& f) { f.presence.confirmUser("reason"); }},
    {"CaptureSystem::authorizationStatus", [](Fakes& f) { f.capture.authorizationStatus(); }},
    {"CaptureSystem::defaultFrontCamera", [](Fakes& f) { f.capture.defaultFrontCamera(); }},
    {"CaptureSystem::defaultVideoDevice", [](Fakes& f) { f.capture.defaultVideoDevice(); }},
    {"CaptureSystem::openInput", [](Fakes& f) { f.capture.openInput(f.capture.frontCamera); }},
    {"CaptureSession::startRunning", [](Fakes& f) { f.capture.session->startRunning(); }},
    {"CaptureSession::stopRunning", [](Fakes& f) { f.capture.session->stopRunning(); }},
    {"FileSystem::read",
     [](Fakes& f) {
         f.files.putFile("/data/faces.bin", "faces");
         f.files.read("/data/faces.bin");
     }},
    {"FileSystem::writeAtomically", [](Fakes& f) { f.files.writeAtomically("/faces.bin", value); }},
    {"DefaultsStore::object", [](Fakes& f) { f.defaults.object("orvanta.isEnabled"); }},
    {"DefaultsStore::setBool", [](Fakes& f) { f.defaults.setBool("orvanta.isEnabled", true); }},
    {"DefaultsStore::setFloat", [](Fakes& f) { f.defaults.setFloat("orvanta.matchThreshold", 0.5f); }},
    {"KeyboardEventPoster::createSource", [](Fakes& f) { f.keyboard.createSource(); }},
    {"KeyboardEventPoster::sleep", [](Fakes& f) { f.keyboard.sleep(std::chrono::microseconds(10)); }},
    {"SessionEvents::isScreenLocked", [](Fakes& f) { f.session.isScreenLocked(); }},
    {"ModelRuntime::loadModel", [](Fakes& f) { f.models.loadModel("/fake/resources/models/SFace.onnx"); }},
    {"SingleInstance::claim", [](Fakes& f) { f.instance.claim(); }},
    {"SingleInstance::askToShowPanel", [](Fakes& f) { f.instance.askToShowPanel(); }},
};

// Must match the slip log's wording exactly, because the test compares whole lines.
std::string slipLine(const char* member) {
    return std::string("thread check: blocking call (") + member + ") on the user-interface thread; carrying on";
}

class SeamFrontTest : public ::testing::TestWithParam<FrontCase> {
protected:
    // Without thread checks compiled in, nothing would trip, so every case is skipped. The
    // threadsafe death-test style re-runs the test binary for the dying child instead of forking
    // the current process with its threads.
    void SetUp() override {
        if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void call() { GetParam().call(fakes); }

    // Declared before the fakes, so the thread is already the user-interface thread when the fakes
    // are built.
    TestRuntime runtime;  // makes this thread the user-interface thread
    Fakes fakes;
    std::vector<std::string> lines;
};

TEST_P(SeamFrontTest, OnTheUserInterfaceThreadTheFakeAbortsNamingTheSeamMember) {
    // The parentheses are escaped because the death-test message is matched as a regular
    // expression.
    EXPECT_DEATH(call(), std::string("blocking call \\(") + GetParam().member + "\\) on the user-interface thread");
}

// Two calls but one expected line: within one log, a member's slip is reported only once. The flag
// shows that both calls returned instead of aborting.
TEST_P(SeamFrontTest, WithASlipLogTheFakeIsLoggedOnceUnderTheSeamMemberAndTheCallGoesOn) {
    bool returned = false;
    {
        ThreadRuleSlipLog slips([this](const std::string& line) { lines.push_back(line); });
        call();
        call();
        returned = true;
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(lines, std::vector<std::string>{slipLine(GetParam().member)});
}

// The slip log stays open throughout, so any slip would show up in lines. Inside the allowance's
// scope the call is not a slip, and on another thread it is not on the user-interface thread at
// all. The join makes sure the thread's call has finished before the check.
TEST_P(SeamFrontTest, AnAllowanceOrAnotherThreadLetsTheFakeBlock) {
    ThreadRuleSlipLog slips([this](const std::string& line) { lines.push_back(line); });
    {
        ScopedAllowBlocking allow("the test needs the answer synchronously");
        call();
    }
    std::thread([this] { call(); }).join();
    EXPECT_EQ(lines, std::vector<std::string>{});
}

// Test names allow only letters, digits and underscores, so "KeychainStore::copyMatching" becomes
// "KeychainStore_copyMatching".
INSTANTIATE_TEST_SUITE_P(Fakes, SeamFrontTest, ::testing::ValuesIn(fronts), [](const auto& info) {
    std::string name = info.param.member;
    name.replace(name.find("::"), 2, "_");
    return name;
});

}  // namespace
}  // namespace orvanta
