// The lock-file single instance on a temporary runtime folder: the first
// claim holds the place until it goes, a second one (its own open file, as in
// another process) finds it taken, and anything but a regular file of this
// user in the lock file's place is refused without blocking and left as it was.
#include "platform/linux/session/lock_file_single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The lock file is named after this bundle, as "<bundle>.lock" in the runtime folder, which
// lockPath spells out.
constexpr const char* bundle = "org.orvanta.Orvanta";

class LockFileSingleInstanceTest : public ::testing::Test {
protected:
    fs::path lockPath() const { return folder.path() / "org.orvanta.Orvanta.lock"; }
    // Each test gets a fresh folder, so no lock or planted file carries over between tests.
    testing::TemporaryDirectory folder;
};

TEST_F(LockFileSingleInstanceTest, TheFirstHoldsThePlaceUntilItGoes) {
    // Held by pointer so the first instance can be destroyed partway through, which releases its
    // lock.
    auto first = std::make_unique<LockFileSingleInstance>(folder.path(), bundle);
    EXPECT_EQ(first->lockFile(), lockPath());
    EXPECT_EQ(first->claim(), InstanceClaim::first);
    EXPECT_TRUE(fs::is_regular_file(lockPath()));
    // Masking with perms::all drops the set-id and sticky bits, so this checks for exactly owner
    // read and write, 0600.
    EXPECT_EQ(fs::status(lockPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A second object opens the file on its own, so its lock conflicts with the first as it would
    // across processes.
    LockFileSingleInstance second(folder.path(), bundle);
    EXPECT_EQ(second.claim(), InstanceClaim::second);
    EXPECT_EQ(second.claim(), InstanceClaim::second) << "asking again changes nothing while the first runs";

    first.reset();  // the first Orvanta ends
    EXPECT_TRUE(fs::exists(lockPath())) << "the file stays; only the lock goes";
    // Once the holder is gone, the same object that was refused before now gets the lock without
    // being rebuilt.
    EXPECT_EQ(second.claim(), InstanceClaim::first);
    EXPECT_EQ(second.claim(), InstanceClaim::first) << "a holder claiming again still holds";
}

TEST_F(LockFileSingleInstanceTest, ALaterStartCannotAskForThePanel) {
    LockFileSingleInstance first(folder.path(), bundle);
    ASSERT_EQ(first.claim(), InstanceClaim::first);
    int requests = 0;
    // The handler is set on the holder, yet the count must stay 0, because the second instance
    // cannot reach it.
    first.setShowPanelHandler([&] { ++requests; });

    LockFileSingleInstance second(folder.path(), bundle);
    ASSERT_EQ(second.claim(), InstanceClaim::second);
    try {
        // Asking must throw SingleInstanceError; returning normally fails the test.
        second.askToShowPanel();
        FAIL() << "a lock file carries no request";
    } catch (const SingleInstanceError& error) {
        EXPECT_STREQ(error.what(), "there is no session bus to ask it for its panel");
    }
    EXPECT_EQ(requests, 0);
}

// One kind of object planted in the lock file's place, and the text the error message must end
// with.
struct ForeignFileCase {
    const char* name;
    std::function<void(const fs::path& lock, const fs::path& folder)> plant;
    const char* reason;
};

TEST_F(LockFileSingleInstanceTest, OnlyARegularFileIsUsedAndNothingElseIsTouched) {
    const ForeignFileCase cases[] = {
        {"a symbolic link to a file",
         [](const fs::path& lock, const fs::path& folder) {
             std::ofstream(folder / "target") << "keep";
             fs::create_symlink(folder / "target", lock);
         },
         "it is a symbolic link"},
        {"a dangling symbolic link",
         [](const fs::path& lock, const fs::path& folder) { fs::create_symlink(folder / "absent", lock); },
         "it is a symbolic link"},
        {"a FIFO", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         "not a regular file"},
        {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, "Is a directory"},
    };
    for (const ForeignFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own runtime folder, so the objects planted by one case never meet
        // those of another.
        testing::TemporaryDirectory runtime;
        const fs::path lock = runtime.path() / "org.orvanta.Orvanta.lock";
        // Planted before the instance exists, so claim finds the object already in the lock file's
        // place.
        c.plant(lock, runtime.path());
        LockFileSingleInstance instance(runtime.path(), bundle);
        try {
            instance.claim();
            ADD_FAILURE() << "claimed through " << c.name;
        } catch (const SingleInstanceError& error) {
            // The message is "cannot use the lock file <path>: <reason>", and the folder case ends
            // with the system's error text.
            EXPECT_EQ(std::string(error.what()), "cannot use the lock file " + lock.string() + ": " + c.reason);
        }
        // The dangling link points at "absent", so that file existing would mean claim created it
        // through the link.
        EXPECT_FALSE(fs::exists(runtime.path() / "absent")) << "nothing is made through a link";
        // Only the first case makes "target", and its content must still be "keep", so the file
        // was neither truncated nor written.
        if (fs::exists(runtime.path() / "target")) {
            std::ifstream target(runtime.path() / "target");
            std::string content;
            target >> content;
            EXPECT_EQ(content, "keep");
        }
    }
}

TEST_F(LockFileSingleInstanceTest, AFileOfAnotherUserIsRefused) {
    std::ofstream(lockPath()) << "";
    // Giving a file to uid 4242 needs privilege, so without it the test is skipped rather than
    // failed.
    if (::chown(lockPath().c_str(), 4242, 4242) != 0) GTEST_SKIP() << "only root can give the file to another user";
    LockFileSingleInstance instance(folder.path(), bundle);
    try {
        instance.claim();
        FAIL() << "claimed through another user's file";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot use the lock file " + lockPath().string() + ": owned by another user");
    }
}

TEST_F(LockFileSingleInstanceTest, AMissingRuntimeFolderIsReported) {
    // The "gone" folder is never created, so opening fails and the system's error text ends the
    // message.
    LockFileSingleInstance instance(folder.path() / "gone", bundle);
    try {
        instance.claim();
        FAIL() << "claimed in a folder that does not exist";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot use the lock file " + (folder.path() / "gone" / "org.orvanta.Orvanta.lock").string() +
                                                 ": No such file or directory");
    }
}

}  // namespace
}  // namespace orvanta
