// The launch sequence on a real settings file and a real autostart folder in
// a temporary config folder: the updater's start, the login-item offer on the
// first launch only (the flag written before the attempt), a failing
// registration that is not offered again, and an offer that cannot be stored,
// which is not made.
#include "app/launch_sequence.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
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
#include "support/normal_user.h"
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
        const std::size_t before = env.log.messages().size();
        launchUnread();
        const Lines all = env.log.messages();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    // The launch without reading the log, for a forked child as a normal
    // user: the logger writes on a thread that stayed in the parent.
    void launchUnread() {
        JsonDefaultsStore store(settingsFile());
        XdgAutostartLoginItem item(autostartDirectory(), "org.orvanta.Orvanta", program());
        WatchedLoginItem watched(item, store);
        ScopedPlatformServices real(env.services().setDefaults(store).setLoginItems(watched));

        FakeUpdateFramework* framework = nullptr;
        AppUpdater updater(FakeUpdateFramework::factory(framework), UnlockFlowProbe{}, activation);
        runLaunchSequence(*updater.shared());

        EXPECT_EQ(framework->starts, 1) << "the updater starts at every launch";
        registrations += static_cast<int>(watched.flagAtRegistration.size());
        for (bool flag : watched.flagAtRegistration) {
            EXPECT_TRUE(flag) << "the flag is written before the login item is registered";
        }
    }

    std::filesystem::path settingsFile() const { return configRoot / "orvanta" / "defaults.json"; }
    std::filesystem::path autostartDirectory() const { return configRoot / "autostart"; }
    std::filesystem::path autostartFile() const { return autostartDirectory() / "org.orvanta.Orvanta.desktop"; }
    std::filesystem::path program() const { return configRoot / "orvanta-program"; }
    bool offered() const {
        ScopedAllowBlocking allow("the test reads the settings file the launch left behind");
        return JsonDefaultsStore(settingsFile()).boolean(AppSettings::didOfferLoginItemKey);
    }

    testing::TestEnvironment env;
    TemporaryDirectory config;
    std::filesystem::path configRoot = config.path();  // the config folder ($XDG_CONFIG_HOME)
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
        std::filesystem::remove_all(configRoot / "orvanta");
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

// Where the flag cannot be written, the offer is not made: made at every
// start, it would add the autostart entry again after the user switched it
// off. A start that can store the flag makes it, once. (A file where the
// settings folder should be stops root as well.)
TEST_F(LaunchSequenceTest, AnOfferThatCannotBeStoredIsNotMadeAndTheLogSaysWhy) {
    testing::writeText(program(), "#!/bin/sh\n");
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
    testing::writeText(configRoot / "orvanta", "in the way");
    const Lines notOffered = {
        updaterLine, "login item not offered: the offer could not be stored: settings file " + settingsFile().string() +
                         " could not be written (cannot make the folder " + (configRoot / "orvanta").string() +
                         ": File exists)"};

    EXPECT_EQ(launch(), notOffered);
    EXPECT_EQ(launch(), notOffered);
    EXPECT_EQ(registrations, 0);
    EXPECT_FALSE(std::filesystem::exists(autostartFile()));

    std::filesystem::remove(configRoot / "orvanta");
    EXPECT_EQ(launch(), (Lines{updaterLine, "login item registered status=1"}));
    EXPECT_EQ(launch(), Lines{updaterLine});
    EXPECT_EQ(registrations, 1);
    EXPECT_TRUE(offered());
}

struct UnstorableCase {
    const char* what;
    // Makes the settings file one that this user cannot write.
    std::function<void(const std::filesystem::path& configRoot, const std::filesystem::path& settingsFile)> block;
    std::function<void(const std::filesystem::path& configRoot)> unblock;
};

// The same for folders that a normal user may not write, tried as one: the
// user had switched the login item off, and it stays off.
TEST_F(LaunchSequenceTest, AnOfferThatCannotBeStoredInAFolderTheUserMayNotWriteIsNotMade) {
    namespace fs = std::filesystem;
    constexpr fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    const UnstorableCase cases[] = {
        {"a link into a folder the user may not write",
         [&](const fs::path& root, const fs::path& file) {
             fs::create_directories(root / "dotfiles");
             testing::writeText(root / "dotfiles" / "defaults.json", "{}");
             fs::create_symlink(root / "dotfiles" / "defaults.json", file);
             fs::permissions(root / "dotfiles", readOnly);
         },
         [](const fs::path& root) { fs::permissions(root / "dotfiles", fs::perms::owner_all); }},
        {"a settings folder the user may not write",
         [&](const fs::path& root, const fs::path& file) {
             testing::writeText(file, "{}");
             fs::permissions(root / "orvanta", readOnly);
         },
         [](const fs::path& root) { fs::permissions(root / "orvanta", fs::perms::owner_all); }},
    };
    for (const UnstorableCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::NormalUserFolder root;
        configRoot = root.path();
        fs::create_directories(settingsFile().parent_path());
        testing::writeText(program(), "#!/bin/sh\n");
        fs::permissions(program(), fs::perms::owner_all);
        c.block(configRoot, settingsFile());

        // The logger's thread stays here: idle, it holds no lock the child would need to log.
        env.log.messages();
        const std::string seen = testing::asNormalUser(root, [&] {
            std::string text;
            const auto note = [&] {
                text += "registered " + std::to_string(registrations) + ", autostart entry " +
                        (fs::exists(autostartFile()) ? "there" : "absent") + ", offer " +
                        (offered() ? "stored" : "not stored") + "\n";
            };
            registrations = 0;
            launchUnread();
            launchUnread();
            note();
            c.unblock(configRoot);
            launchUnread();
            launchUnread();
            note();
            return text;
        });

        EXPECT_EQ(seen,
                  "registered 0, autostart entry absent, offer not stored\n"
                  "registered 1, autostart entry there, offer stored\n");
    }
}

}  // namespace
}  // namespace orvanta
