// The one object a test declares first: everything process-wide that the code
// under test reaches, set up for the test and put back when it ends.
//
// Orvanta's process-wide namespaces reach the platform through the installed
// services, post to the installed executor, hand work to the installed
// background runner and log through AppLog, and a few of them keep a value for
// the rest of the run (the session key, the shared enrolled-face store, the
// face file's location, the device code, the notification observers). A test
// that set these up by hand would have to know all of them, and one it forgot
// would leak into the next test. The environment installs
//   - the virtual-time executor and the background queue the test runs by
//     hand (`runtime.ui`, `runtime.background`),
//   - a fake of every seam in PlatformServices, public so the test scripts them,
//   - a logger that keeps what AppLog is given (`log`),
// and when it goes, drops what is still queued and resets every process-wide
// value through the production code's `…ForTesting` entry points.
//
//   class UnlockTest : public ::testing::Test {
//   protected:
//       orvanta::testing::TestEnvironment env;   // first: it must outlive the rest
//   };
//   env.keychain.put("sessionKey", key, ItemProtection::userPresence);
//   env.runtime.ui.advance(300ms);
//   EXPECT_EQ(env.log.messages(), std::vector<std::string>{"session unlock failed: ..."});
//
// A fixture that uses the fakes on every line may derive from it instead
// (`class SecurityTest : protected TestEnvironment, public ::testing::Test`),
// listing it first. Options put a real backend in place of a fake where a test
// needs one:
//
//   TestEnvironment env({.realFileSystem = true});      // folders in a fresh temporary directory
//   TestEnvironment env({.backgroundThreads = 1});      // a real pool instead of the hand-run queue
//
// Any other seam is swapped for part of a test with ScopedPlatformServices:
//
//   ScopedPlatformServices real(env.services().setKeychain(libsecretStore));
//
// One environment at a time, on the thread that runs the test.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/app_logger.h"
#include "platform/core/platform_services.h"
#include "platform/linux/core/posix_file_system.h"
#include "runtime/background_runner.h"
#include "support/captured_log.h"
#include "support/fakes/fake_accessibility_trust.h"
#include "support/fakes/fake_app_info.h"
#include "support/fakes/fake_app_paths.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_crypto.h"
#include "support/fakes/fake_defaults_store.h"
#include "support/fakes/fake_device_identity.h"
#include "support/fakes/fake_file_system.h"
#include "support/fakes/fake_keyboard_event_poster.h"
#include "support/fakes/fake_keychain_store.h"
#include "support/fakes/fake_login_item_service.h"
#include "support/fakes/fake_overlay_panels.h"
#include "support/fakes/fake_power_activity.h"
#include "support/fakes/fake_presence_authenticator.h"
#include "support/fakes/fake_rectangle_face_analyzer.h"
#include "support/fakes/fake_session_events.h"
#include "support/temporary_directory.h"
#include "support/test_runtime.h"

namespace orvanta::testing {

class TestEnvironment {
public:
    struct Options {
        // The real file system instead of the in-memory one, with the data and
        // log folders inside a fresh temporary directory.
        bool realFileSystem = false;
        // Background jobs run on a real pool of this many threads instead of
        // waiting in `runtime.background` for the test (0).
        std::size_t backgroundThreads = 0;
        // AppLog goes to `log` (true), or to the process's own logger, made from
        // these services on its first line (false: for tests of that logger).
        bool captureLog = true;
    };

    // The in-memory folders without the real file system.
    inline static const std::filesystem::path fakeDataDirectory{"/home/user/.local/share/Orvanta"};
    inline static const std::filesystem::path fakeLogDirectory{"/home/user/.local/state/Orvanta"};

    TestEnvironment();
    explicit TestEnvironment(Options options);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The environment's own set of services (every seam one of the members
    // below); change a copy and install it with ScopedPlatformServices to put
    // another seam in place for part of a test.
    PlatformServices services();
    // The file system installed: `realFileSystem` or `fakeFileSystem`.
    FileSystem& fileSystem();
    // The folder that holds the data and log folders; only with the real file system.
    const std::filesystem::path& temporaryDirectory() const;

    TestRuntime runtime;  // first: it is uninstalled last

    FakeDefaultsStore defaults;
    FakeAppPaths paths;
    FakeFileSystem fakeFileSystem;
    PosixFileSystem realFileSystem;
    FakeConsole console;
    FakeAppInfo appInfo;
    FakeDeviceIdentity deviceIdentity;
    FakeCrypto crypto;
    FakePresenceAuthenticator presence;  // the one the fake keyring asks
    FakeKeychainStore keychain{&presence};
    FakeRectangleFaceAnalyzer faceAnalyzer;
    FakeAccessibilityTrust accessibility;  // not trusted until the test says so
    FakeKeyboardEventPoster keyboard;
    FakeLoginItemService loginItems;
    FakeSessionEvents sessionEvents;  // the screen reads as unlocked until the test says otherwise
    FakeOverlayPanelFactory overlayPanels;  // a 1920 × 1080 main screen until the test sets another or none
    FakePowerActivity powerActivity;
    // No lock-screen layer, as on Linux; a test puts a FakeLockScreenLayer in
    // with ScopedPlatformServices.

    CapturedLog log;

private:
    Options options_;
    std::optional<TemporaryDirectory> temporary_;
    std::unique_ptr<ThreadPoolRunner> pool_;
    PlatformServices previousServices_;
    AppLogger* previousLogger_ = nullptr;
};

}  // namespace orvanta::testing
