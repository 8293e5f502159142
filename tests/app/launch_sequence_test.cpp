// The launch sequence on a real settings file and a real autostart folder in
// a temporary config folder: the updater's start, the login-item offer on the
// first launch only (the flag written before the attempt), and a failing
// registration that is not offered again.
#include "app/launch_sequence.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_updater.h"
#include "core/app_settings.h"
#include "platform/core/login_item_service.h"
#include "platform/linux/core/json_defaults_store.h"
#include "platform/linux/core/xdg_autostart_login_item.h"
#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_app_activation.h"
#include "support/fakes/fake_update_framework.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using testing::FakeAppActivation;
using testing::FakeUpdateFramework;
using testing::ScopedPlatformServices;
using testing::TemporaryDirectory;
using Lines = std::vector<std::string>;

const std::string updaterLine = "updater started: feed=- autoCheck=true";

// The autostart entry, remembering what the settings store said when the
// entry was asked to register.
class WatchedLoginItem final : public LoginItemService {
public:
    WatchedLoginItem(XdgAutostartLoginItem& real, const DefaultsStore& store) : real_(real), store_(store) {}
    void registerItem() override {
        flagAtRegistration.push_back(store_.boolean(AppSettings::didOfferLoginItemKey));
        real_.registerItem();
    }
    void unregisterItem() override { real_.unregisterItem(); }
    LoginItemStatus status() const override { return real_.status(); }

    std::vector<bool> flagAtRegistration;

private:
    XdgAutostartLoginItem& real_;
    const DefaultsStore& store_;
};

class LaunchSequenceTest : public ::testing::Test {
protected:
    // One launch of the application: a settings store read afresh from the
    // file, the real autostart entry, a new updater; returns what it logged.
    Lines launch() {
        JsonDefaultsStore store(settingsFile());
        XdgAutostartLoginItem item(autostartDirectory(), "org.orvanta.Orvanta", program());
        WatchedLoginItem watched(item, store);
        ScopedPlatformServices real(env.services().setDefaults(store).setLoginItems(watched));

        FakeUpdateFramework* framework = nullptr;
        AppUpdater updater(FakeUpdateFramework::factory(framework), UnlockFlowProbe{}, activation);
        const std::size_t before = env.log.messages().size();
        runLaunchSequence(*updater.shared());

        EXPECT_EQ(framework->starts, 1) << "the updater starts at every launch";
        registrations += static_cast<int>(watched.flagAtRegistration.size());
        for (bool flag : watched.flagAtRegistration) {
            EXPECT_TRUE(flag) << "the flag is written before the login item is registered";
        }
        const Lines all = env.log.messages();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    std::filesystem::path settingsFile() const { return config.path() / "orvanta" / "defaults.json"; }
    std::filesystem::path autostartDirectory() const { return config.path() / "autostart"; }
    std::filesystem::path autostartFile() const { return autostartDirectory() / "org.orvanta.Orvanta.desktop"; }
    std::filesystem::path program() const { return config.path() / "orvanta-program"; }
    bool offered() const {
        ScopedAllowBlocking allow("the test reads the settings file the launch left behind");
        return JsonDefaultsStore(settingsFile()).boolean(AppSettings::didOfferLoginItemKey);
    }

    testing::TestEnvironment env;
    TemporaryDirectory config;
    FakeAppActivation activation;
    int registrations = 0;
};

TEST_F(LaunchSequenceTest, TheFirstLaunchStartsTheUpdaterThenRegistersTheLoginItem) {
    testing::writeText(program(), "#!/bin/sh\n");
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
    ASSERT_FALSE(offered());

    EXPECT_EQ(launch(), (Lines{updaterLine, "login item registered status=1"}));

    EXPECT_TRUE(offered());
    EXPECT_TRUE(std::filesystem::exists(autostartFile()));
    EXPECT_EQ(registrations, 1);
}

TEST_F(LaunchSequenceTest, LaterLaunchesOnlyStartTheUpdater) {
    struct Case {
        const char* name;
        void (*betweenLaunches)(const std::filesystem::path& autostartFile);
        bool autostartFileAfter;
    };
    const Case cases[] = {
        {"registered", [](const std::filesystem::path&) {}, true},
        {"switched off by the user", [](const std::filesystem::path& file) { std::filesystem::remove(file); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(config.path() / "orvanta");
        std::filesystem::remove_all(autostartDirectory());
        registrations = 0;

        launch();
        c.betweenLaunches(autostartFile());
        EXPECT_EQ(launch(), Lines{updaterLine});
        EXPECT_EQ(launch(), Lines{updaterLine});

        EXPECT_EQ(registrations, 1);
        EXPECT_TRUE(offered());
        EXPECT_EQ(std::filesystem::exists(autostartFile()), c.autostartFileAfter);
    }
}

TEST_F(LaunchSequenceTest, AFailingRegistrationIsLoggedAndNotOfferedAgain) {
    // A file where the autostart folder should be: the entry cannot be written.
    testing::writeText(autostartDirectory(), "not a folder");

    const Lines first = launch();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], updaterLine);
    EXPECT_EQ(first[1].rfind("login item error: ", 0), 0u) << first[1];
    EXPECT_TRUE(offered()) << "the flag stays written";

    std::filesystem::remove(autostartDirectory());
    EXPECT_EQ(launch(), Lines{updaterLine});
    EXPECT_EQ(registrations, 1);
    EXPECT_FALSE(std::filesystem::exists(autostartFile()));
}

TEST_F(LaunchSequenceTest, AStoredFlagInAnotherBooleanFormStillCountsAsOffered) {
    std::filesystem::create_directories(settingsFile().parent_path());
    testing::writeText(settingsFile(), R"({"orvanta.didOfferLoginItem": "YES"})");

    EXPECT_EQ(launch(), Lines{updaterLine});
    EXPECT_EQ(registrations, 0);
}

}  // namespace
}  // namespace orvanta
