// PosixFileSystem on a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

#include <thread>

#include "platform/linux/core/posix_file_system.h"
#include "support/fifo_guard.h"
#include "support/file_modes.h"
#include "support/temporary_directory.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

using testing::makeFifo;
using testing::modeOf;
using testing::readText;
using testing::returnsWithoutWaitingOn;
using testing::ScopedUmask;
using testing::TemporaryDirectory;
using testing::writeText;

// Each test gets a fresh temporary folder. The member fs is the PosixFileSystem under test, so
// std::filesystem is written out in full in this file.
class PosixFileSystemTest : public ::testing::Test {
protected:
    TemporaryDirectory temp;
    PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, CreatesFoldersWithParentsPrivately) {
    const auto dir = temp.path() / "a" / "b" / "c";
    EXPECT_TRUE(fs.createDirectories(dir));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // Masking with perms::all drops special bits; the deepest folder must be exactly 0700.
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // A folder that already exists counts as success.
    EXPECT_TRUE(fs.createDirectories(dir));  // already there

    writeText(temp.path() / "file", "x");
    // A regular file in the middle of the path makes creation return false rather than throw.
    EXPECT_FALSE(fs.createDirectories(temp.path() / "file" / "below"));
}

TEST_F(PosixFileSystemTest, CreateFileNeverTruncates) {
    const auto file = temp.path() / "log";
    EXPECT_FALSE(fs.exists(file));
    EXPECT_TRUE(fs.createFile(file));
    EXPECT_TRUE(fs.exists(file));
    EXPECT_EQ(readText(file), "");
    writeText(file, "old");
    // On an existing file createFile still returns true and leaves the content alone.
    EXPECT_TRUE(fs.createFile(file));
    EXPECT_EQ(readText(file), "old");
    // The missing parent is not created, so this fails.
    EXPECT_FALSE(fs.createFile(temp.path() / "missing" / "log"));
    EXPECT_FALSE(fs.createFile(temp.path()));  // a folder is not a file
}

// Absent only on a plain "no such file"; whatever else stops the look is an
// error, not an answer. (Root passes any folder permission, so the
// unsearchable folder only runs for other users.)
TEST_F(PosixFileSystemTest, AbsentOnlyWhenNothingIsPlainlyThere) {
    namespace stdfs = std::filesystem;
    writeText(temp.path() / "file", "x");
    stdfs::create_directory(temp.path() / "folder");
    stdfs::create_symlink("file", temp.path() / "link");
    stdfs::create_symlink("nowhere", temp.path() / "dangling");
    stdfs::create_symlink("loop", temp.path() / "loop");
    stdfs::create_directory(temp.path() / "closed");
    writeText(temp.path() / "closed" / "inside", "x");
    // Without the execute bit the folder cannot be searched, so looking up "inside" fails with a
    // permission error rather than "no such file".
    stdfs::permissions(temp.path() / "closed", stdfs::perms::owner_read | stdfs::perms::owner_write);

    struct Case {
        const char* path;
        std::optional<bool> absent;  // nothing: the look fails
    };
    // "missing/below" is absent because its first part is missing. "file/below" hits a file where
    // a folder should be, "dangling" and "loop" are links that cannot be resolved, and all three
    // must raise an error instead.
    std::vector<Case> cases{
        {"missing", true},
        {"missing/below", true},
        {"file", false},
        {"folder", false},
        {"link", false},
        {"dangling", std::nullopt},
        {"loop", std::nullopt},
        {"loop/below", std::nullopt},
        {"file/below", std::nullopt},
    };
    if (geteuid() != 0) cases.push_back({"closed/inside", std::nullopt});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // When a value is expected it is compared; otherwise the call must throw a FileSystemError
        // whose message names the path.
        if (c.absent) {
            EXPECT_EQ(fs.isAbsent(temp.path() / c.path), *c.absent);
        } else {
            try {
                fs.isAbsent(temp.path() / c.path);
                // Reached only when isAbsent returned instead of throwing.
                ADD_FAILURE() << "no error";
            } catch (const FileSystemError& error) {
                EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << error.what();
            }
        }
    }
    // Restores search permission so the temporary folder can be deleted afterwards.
    stdfs::permissions(temp.path() / "closed", stdfs::perms::owner_all);
}

TEST_F(PosixFileSystemTest, AppendsAtTheEndAndStaysOnTheOpenedFile) {
    const auto file = temp.path() / "log";
    // A missing file gives nullptr, and no file is made.
    EXPECT_EQ(fs.openForAppend(file), nullptr);  // opening does not create
    writeText(file, "first\n");
    auto handle = fs.openForAppend(file);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->write(bytesOf("second\n")));
    EXPECT_EQ(readText(file), "first\nsecond\n");

    const auto moved = temp.path() / "log.old";
    // After the rename the handle still writes to the same open file; reopening by path would have
    // made a new "log".
    std::filesystem::rename(file, moved);
    EXPECT_TRUE(handle->write(bytesOf("third\n")));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readText(moved), "first\nsecond\nthird\n");
}

// A file that may not grow stands in for a full disk: the write fails
// (EFBIG, with the signal that would end the process ignored).
TEST_F(PosixFileSystemTest, AFullDiskMakesAppendReportFailure) {
    const auto file = temp.path() / "log";
    writeText(file, std::string(100, 'x'));
    auto handle = fs.openForAppend(file);
    ASSERT_NE(handle, nullptr);

    // The old limits are saved so they can be restored after the write.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // With SIGXFSZ ignored, going over the limit fails the write with EFBIG instead of killing the
    // test program.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered to the file's current 100 bytes, so the appended line cannot
    // fit; the hard limit stays so the old soft limit can be set again.
    const rlimit small{100, previous.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept, and checked only once the limit and the handler are back in place.
    const bool written = handle->write(bytesOf("line\n"));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
}

TEST_F(PosixFileSystemTest, ReadsWholeFilesAndReportsMissingOnes) {
    const auto file = temp.path() / "blob";
    std::string big(200'000, '\0');
    // Truncating i * 7 to char runs through every byte value, including zero, so the read must
    // return binary data whole, not stop at a NUL.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    writeText(file, big);
    const Bytes content = fs.read(file);
    EXPECT_EQ(std::string(content.begin(), content.end()), big);

    try {
        fs.read(temp.path() / "missing");
        FAIL() << "no error";
    } catch (const FileSystemError& error) {
        // The error message names the file that was missing.
        EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
    }
}

// A FIFO where a file is expected never holds a call: without a reader or
// writer on its other end each open would wait for ever.
TEST_F(PosixFileSystemTest, AFifoAtThePathHoldsNoCall) {
    const auto fifo = temp.path() / "orvanta.log";
    // A named pipe sits where the log file is expected.
    makeFifo(fifo);
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"append", [&] { EXPECT_EQ(fs.openForAppend(fifo), nullptr); }},
        {"create", [&] { EXPECT_FALSE(fs.createFile(fifo)); }},
        {"read", [&] { EXPECT_THROW(fs.read(fifo), FileSystemError); }},
        {"read, links refused", [&] { EXPECT_THROW(fs.read(fifo, {.followLinks = false}), FileSystemError); }},
    };
    // Each case is checked on its own, with its name in the failure message.
    for (const Case& c : cases) EXPECT_TRUE(returnsWithoutWaitingOn(fifo, c.call)) << c.name;

    // With a reader on the other end the open would succeed: a FIFO is still no log.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking read-only open of a FIFO succeeds even without a writer.
    ASSERT_GE(reader, 0);
    // Even with a reader present, append must still refuse, since the path is not a regular file.
    EXPECT_EQ(fs.openForAppend(fifo), nullptr);
    ::close(reader);
}

TEST_F(PosixFileSystemTest, ALinkAtTheAppendedPathIsNotFollowed) {
    const auto target = temp.path() / "elsewhere";
    writeText(target, "someone else's\n");
    const auto link = temp.path() / "orvanta.log";
    std::filesystem::create_symlink(target, link);
    // Neither call goes through the link, and the target's content is untouched.
    EXPECT_EQ(fs.openForAppend(link), nullptr);
    EXPECT_FALSE(fs.createFile(link));
    EXPECT_EQ(readText(target), "someone else's\n");

    // A link that leads nowhere does not make its target either.
    const auto dangling = temp.path() / "dangling.log";
    std::filesystem::create_symlink(temp.path() / "made", dangling);
    // Creating through a dangling link would make its target; the call must fail and "made" must
    // not appear.
    EXPECT_FALSE(fs.createFile(dangling));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "made"));
}

TEST_F(PosixFileSystemTest, WholeReadsStopAtTheLimitAndFollowLinksOnlyWhenAsked) {
    // Sparse files: their size costs no disk.
    const auto sparse = [&](const char* name, std::uintmax_t size) {
        const auto file = temp.path() / name;
        writeText(file, "");
        std::filesystem::resize_file(file, size);
        return file;
    };
    // 1 << 20 is 1048576 bytes; this file is exactly at the limit and must be read whole.
    const auto atLimit = sparse("at-limit", 1u << 20);
    const auto overLimit = sparse("over-limit", (1u << 20) + 1);
    // 8 << 30 is 8 GiB; as a sparse file it takes almost no disk, and it is also used to test the
    // default limit.
    const auto huge = sparse("huge", std::uintmax_t{8} << 30);
    const FileSystem::ReadLimits oneMiB{.maxBytes = 1u << 20};
    EXPECT_EQ(fs.read(atLimit, oneMiB).size(), 1u << 20);
    for (const auto& file : {overLimit, huge}) {
        try {
            fs.read(file, oneMiB);
            ADD_FAILURE() << "read " << file;
        } catch (const FileSystemError& error) {
            // The message states the limit in bytes, 1048576 for one MiB.
            EXPECT_NE(std::string(error.what()).find("larger than 1048576 bytes"), std::string::npos) << error.what();
        }
    }
    // Reading with the default ReadLimits also rejects the 8 GiB file.
    EXPECT_THROW(fs.read(huge), FileSystemError) << "the default limit holds too";

    const auto link = temp.path() / "link";
    writeText(temp.path() / "target", "content");
    std::filesystem::create_symlink("target", link);
    const Bytes followed = fs.read(link);
    EXPECT_EQ(std::string(followed.begin(), followed.end()), "content");
    // With followLinks false, even a link to a regular file is refused.
    EXPECT_THROW(fs.read(link, {.followLinks = false}), FileSystemError);
    EXPECT_THROW(fs.read(temp.path(), {}), FileSystemError) << "a folder is no file";
}

TEST_F(PosixFileSystemTest, AtomicWriteReplacesWholeAndLeavesNothingBehind) {
    const auto file = temp.path() / "face-identities.enc";
    fs.writeAtomically(file, bytesOf("old content"));
    EXPECT_EQ(readText(file), "old content");
    fs.writeAtomically(file, bytesOf("new"));
    EXPECT_EQ(readText(file), "new");
    // Empty content gives an empty file, not an error.
    fs.writeAtomically(file, {});
    EXPECT_EQ(readText(file), "");
    // Counting the entries shows that only the target remains after three writes, so no temporary
    // file was left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(PosixFileSystemTest, AFailedAtomicWriteKeepsTheOldFile) {
    // A missing parent folder makes the write throw.
    EXPECT_THROW(fs.writeAtomically(temp.path() / "missing" / "file", bytesOf("x")), FileSystemError);

    // The target is a non-empty folder: the rename fails after the temporary file was written.
    const auto target = temp.path() / "target";
    std::filesystem::create_directories(target / "inside");
    // Renaming a file onto a non-empty folder fails, so the exception comes after the temporary
    // file exists; that file must be removed and the folder left as it was.
    EXPECT_THROW(fs.writeAtomically(target, bytesOf("x")), FileSystemError);
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path())) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left
}

TEST_F(PosixFileSystemTest, WhatItCreatesIsPrivateWhateverTheUmask) {
    // With umask 0, the modes checked below come only from the modes PosixFileSystem sets itself.
    ScopedUmask wideOpen(0);
    const auto dir = temp.path() / "state" / "Orvanta";
    EXPECT_TRUE(fs.createDirectories(dir));
    // The intermediate folder it created is private too.
    EXPECT_EQ(modeOf(temp.path() / "state"), 0700);
    EXPECT_EQ(modeOf(dir), 0700);

    EXPECT_TRUE(fs.createFile(dir / "orvanta.log"));
    EXPECT_EQ(modeOf(dir / "orvanta.log"), 0600);

    fs.writeAtomically(dir / "face-identities.enc", bytesOf("sealed"));
    EXPECT_EQ(modeOf(dir / "face-identities.enc"), 0600);
}

TEST_F(PosixFileSystemTest, CreateFileLeavesTheModeOfAFileThatIsThere) {
    const auto file = temp.path() / "log";
    writeText(file, "old");
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    EXPECT_TRUE(fs.createFile(file));
    // The existing 0640 is kept, so createFile does not change the mode of a file that is already
    // there.
    EXPECT_EQ(modeOf(file), 0640);
}

TEST_F(PosixFileSystemTest, RemoveSaysWhetherAFileWent) {
    const auto file = temp.path() / "f";
    writeText(file, "x");
    EXPECT_TRUE(fs.remove(file));
    EXPECT_FALSE(fs.exists(file));
    // Nothing is left to remove, so the answer is false rather than an error.
    EXPECT_FALSE(fs.remove(file));
}

TEST_F(PosixFileSystemTest, TheAtomicWriteIsABlockingCall) {
    // threadChecksEnabled reflects the build; without the checks there is nothing to trigger.
    if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
    // The threadsafe style runs the death check in a fresh run of the test program instead of
    // forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::TestRuntime runtime;  // this thread is now the user-interface thread
    const auto file = temp.path() / "settings.json";
    // On the user-interface thread the check must end the process with a message naming
    // writeAtomically; the regex escapes the parentheses.
    EXPECT_DEATH(fs.writeAtomically(file, bytesOf("{}")), "blocking call \\(FileSystem::writeAtomically\\)");
    // The same call on another thread is allowed and completes the write checked below.
    std::thread([&] { fs.writeAtomically(file, bytesOf("{}")); }).join();  // elsewhere it may block
    EXPECT_EQ(readText(file), "{}");
}

}  // namespace
}  // namespace orvanta
