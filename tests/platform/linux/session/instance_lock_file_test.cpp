// The data folder's lock file on temporary folders: the first holds the lock
// until it goes and writes its process ID, a second one (its own open file,
// as in another process) finds it taken; a missing folder is made as Orvanta
// makes its folders; a program started while the lock is held does not keep
// it; and anything but a regular file of this user in the lock file's place is
// refused without blocking and left as it was.
#include "platform/linux/session/instance_lock_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/file_modes.h"
#include "support/temporary_directory.h"

extern char** environ;

namespace orvanta {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of the SingleInstanceError that tryLock throws; empty when it takes the lock or finds it taken.
std::string failureOf(InstanceLockFile& lock) {
    try {
        lock.tryLock();
    } catch (const SingleInstanceError& error) {
        return error.what();
    }
    return "";
}

class InstanceLockFileTest : public ::testing::Test {
protected:
    fs::path lockPath() const { return folder.path() / "org.orvanta.Orvanta.lock"; }
    testing::TemporaryDirectory folder;
};

TEST_F(InstanceLockFileTest, TheFirstHoldsTheLockUntilItGoesAndSaysWhoItIs) {
    std::ofstream(lockPath()) << "an older holder's line that is longer than a process ID\n";
    auto first = std::make_unique<InstanceLockFile>(lockPath());
    EXPECT_EQ(first->file(), lockPath());
    EXPECT_FALSE(first->held());
    EXPECT_TRUE(first->tryLock());
    EXPECT_TRUE(first->held());
    EXPECT_EQ(contentOf(lockPath()), std::to_string(::getpid()) + "\n") << "the whole file is the holder's line";

    InstanceLockFile second(lockPath());
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.tryLock()) << "asking again changes nothing while the first holds it";
    EXPECT_FALSE(second.held());

    first.reset();  // the first Orvanta ends
    EXPECT_TRUE(fs::exists(lockPath())) << "the file stays; only the lock goes";
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(second.tryLock()) << "a holder asking again still holds";
}

TEST_F(InstanceLockFileTest, AMissingFolderIsMadeAsOrvantaMakesItsFolders) {
    const testing::ScopedUmask wide(0);
    const fs::path data = folder.path() / "share" / "Orvanta";
    InstanceLockFile lock(data / "org.orvanta.Orvanta.lock");
    ASSERT_TRUE(lock.tryLock());
    EXPECT_EQ(testing::modeOf(folder.path() / "share"), 0700);
    EXPECT_EQ(testing::modeOf(data), 0700);
    EXPECT_EQ(testing::modeOf(data / "org.orvanta.Orvanta.lock"), 0600);
}

TEST_F(InstanceLockFileTest, AFolderThatCannotBeMadeIsReported) {
    std::ofstream(folder.path() / "share") << "a file where the folder should be";
    InstanceLockFile lock(folder.path() / "share" / "Orvanta" / "org.orvanta.Orvanta.lock");
    EXPECT_EQ(failureOf(lock), "cannot make the folder " + (folder.path() / "share" / "Orvanta").string() +
                                   " for the lock file");
}

// A program started while the lock is held, still running after the holder
// has let go: a descriptor it inherited would keep the lock for it.
TEST_F(InstanceLockFileTest, AProgramStartedMeanwhileDoesNotKeepTheLock) {
    auto holder = std::make_unique<InstanceLockFile>(lockPath());
    ASSERT_TRUE(holder->tryLock());
    pid_t child = 0;
    char sleepProgram[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleepProgram, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);

    holder.reset();
    InstanceLockFile next(lockPath());
    EXPECT_TRUE(next.tryLock()) << "the program started meanwhile kept the lock";

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

struct ForeignFileCase {
    const char* name;
    std::function<void(const fs::path& lock, const fs::path& folder)> plant;
    const char* reason;
};

TEST_F(InstanceLockFileTest, OnlyARegularFileOfThisUserIsUsedAndNothingElseIsTouched) {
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
        {"another user's file",
         [](const fs::path& lock, const fs::path&) {
             std::ofstream(lock) << "keep";
             ASSERT_EQ(::chown(lock.c_str(), 4242, 4242), 0);
         },
         "owned by another user"},
    };
    for (const ForeignFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.reason) == "owned by another user" && ::geteuid() != 0) {
            std::cout << "skipped " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        testing::TemporaryDirectory data;
        const fs::path lock = data.path() / "org.orvanta.Orvanta.lock";
        c.plant(lock, data.path());
        InstanceLockFile instance(lock);
        EXPECT_EQ(failureOf(instance), "cannot use the lock file " + lock.string() + ": " + c.reason);
        EXPECT_FALSE(instance.held());
        EXPECT_FALSE(fs::exists(data.path() / "absent")) << "nothing is made through a link";
        if (fs::exists(data.path() / "target")) {
            EXPECT_EQ(contentOf(data.path() / "target"), "keep");
        }
        if (fs::is_regular_file(fs::symlink_status(lock))) {
            EXPECT_EQ(contentOf(lock), "keep") << "another user's file is not written";
        }
    }
}

}  // namespace
}  // namespace orvanta
