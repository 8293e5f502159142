// setLoginItemEnabled: one log line per call, with the status read back from
// the service after a success and the reason after a failure; nothing leaves
// the function and no setting is written. Also on the real autostart entry in
// a temporary config folder.
#include "menubar/login_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/core/xdg_autostart_login_item.h"
#include "support/fakes/fake_login_item_service.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::FakeLoginItemService;
using testing::ScopedPlatformServices;
using testing::TemporaryDirectory;
using Lines = std::vector<std::string>;

// The environment's login-item fake, and its settings store (which must stay untouched).
class LoginItemTest : protected testing::TestEnvironment, public ::testing::Test {};

// Each case installs a fresh fake for one loop pass only, but the log is shared by all of them, so
// expected grows by one line per case and each check also proves that no earlier case logged
// anything more.
TEST_F(LoginItemTest, EachOutcomeIsOneLineWithTheStatusReadAfterTheChange) {
    struct Case {
        const char* name;
        bool enabled;
        LoginItemStatus before;
        LoginItemStatus afterRegister;
        const char* line;
    };
    // The two unregister cases expect status=0 even though afterRegister says enabled, and the
    // second starts from notRegistered. So an unregister of nothing is still logged as a success,
    // and statusAfterRegister has no effect on an unregister.
    const Case cases[] = {
        {"first registration", true, LoginItemStatus::notRegistered, LoginItemStatus::enabled,
         "login item registered status=1"},
        {"registered but waiting for approval", true, LoginItemStatus::notRegistered,
         LoginItemStatus::requiresApproval, "login item registered status=2"},
        {"registered for a missing program", true, LoginItemStatus::notRegistered, LoginItemStatus::notFound,
         "login item registered status=3"},
        {"unregistered", false, LoginItemStatus::enabled, LoginItemStatus::enabled,
         "login item unregistered status=0"},
        {"unregistered when it was not registered", false, LoginItemStatus::notRegistered,
         LoginItemStatus::enabled, "login item unregistered status=0"},
    };
    Lines expected;
    for (const Case& c : cases) {
        FakeLoginItemService service;
        service.currentStatus = c.before;
        service.statusAfterRegister = c.afterRegister;
        // Declared after service, so the scope is destroyed first at the end of each pass and the
        // installed services never point at a fake that is already gone.
        ScopedPlatformServices caseScope(services().setLoginItems(service));

        setLoginItemEnabled(c.enabled);

        EXPECT_EQ(service.calls, Lines{c.enabled ? "register" : "unregister"}) << c.name;
        // A single read after the call shows that the logged status comes from the service
        // afterwards, not from c.before.
        EXPECT_EQ(service.statusReads, 1) << c.name << ": the status is read afresh after the change";
        expected.push_back(c.line);
        EXPECT_EQ(log.messages(), expected) << c.name;
    }
}

// This uses the environment's own fake instead of a local one. Setting failure makes both register
// and unregister report the same reason.
TEST_F(LoginItemTest, AFailureIsLoggedWithItsReasonAndGoesNoFurther) {
    loginItems.failure = "cannot write /home/ada/.config/autostart/org.orvanta.Orvanta.desktop: No space left on device";

    EXPECT_NO_THROW(setLoginItemEnabled(true));
    EXPECT_NO_THROW(setLoginItemEnabled(false));

    EXPECT_EQ(loginItems.calls, (Lines{"register", "unregister"}));
    // Neither failed call reads the status back, so the status=N line is only written after a
    // success.
    EXPECT_EQ(loginItems.statusReads, 0);
    EXPECT_EQ(log.messages(),
              (Lines{"login item error: " + *loginItems.failure, "login item error: " + *loginItems.failure}));
}

// Mixes a success with two failures, then checks both the store's record of writes and the key
// itself, so no path through the function writes a setting.
TEST_F(LoginItemTest, NoSettingIsWritten) {
    setLoginItemEnabled(true);
    loginItems.failure = "refused";
    setLoginItemEnabled(true);
    setLoginItemEnabled(false);
    EXPECT_TRUE(defaults.writes().empty());
    ScopedAllowBlocking allow("the test reads the stored setting itself");
    EXPECT_EQ(defaults.object("orvanta.didOfferLoginItem"), std::nullopt);
}

// The same calls on the real autostart entry.
class AutostartLoginItemTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    // The members are declared in this order so the scope is torn down first, then the entry, and
    // the temporary folder is removed last.
    TemporaryDirectory temp;
    fs::path autostart = temp.path() / "config" / "autostart";
    // The autostart folder does not exist yet, so the first register has to create it.
    XdgAutostartLoginItem item{autostart, "org.orvanta.Orvanta", "/proc/self/exe"};
    ScopedPlatformServices scope{services().setLoginItems(item)};
};

TEST_F(AutostartLoginItemTest, RegisterThenUnregisterThenUnregisterAgain) {
    setLoginItemEnabled(true);
    EXPECT_TRUE(fs::exists(autostart / "org.orvanta.Orvanta.desktop"));
    setLoginItemEnabled(false);
    EXPECT_FALSE(fs::exists(autostart / "org.orvanta.Orvanta.desktop"));
    // A second unregister, with no entry file left, still logs a success rather than an error.
    setLoginItemEnabled(false);

    EXPECT_EQ(log.messages(), (Lines{"login item registered status=1", "login item unregistered status=0",
                                     "login item unregistered status=0"}));
}

TEST_F(AutostartLoginItemTest, AFolderThatCannotBeMadeIsLoggedAsAnError) {
    // Only the parent folder is created, and then a plain file is written at the autostart path,
    // so creating the folder fails during register.
    fs::create_directories(autostart.parent_path());
    testing::writeText(autostart, "a file where the folder should be");

    setLoginItemEnabled(true);

    EXPECT_EQ(log.messages(), Lines{"login item error: cannot create the folder " + autostart.string()});
}

}  // namespace
}  // namespace orvanta
