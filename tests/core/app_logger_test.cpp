// AppLogger and LogFile: lines in a real log file and on the console, lazy
// creation, and what happens when the file cannot be made, opened or written.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/app_logger.h"
#include "core/log_file.h"
#include "platform/linux/core/posix_file_system.h"
#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_file_system.h"
#include "support/fifo_guard.h"
#include "support/file_modes.h"
#include "support/temporary_directory.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

using testing::FakeConsole;
using testing::FakeFileSystem;
using testing::readText;
using testing::TemporaryDirectory;
using testing::writeText;

// Every logger gets this queue label, and queueLabel must report it unchanged.
constexpr const char* label = "org.orvanta.Orvanta.log";

// A logger on a real temporary folder, with its clock on virtual time.
class AppLoggerTest : public ::testing::Test {
protected:
    // Pins the wall clock so every timestamp in the expected text is fixed; only advance moves it.
    AppLoggerTest() { runtime.ui.setWallNow(Date::fromUnixSeconds(1767323045.678)); }

    testing::TestRuntime runtime;
    // The tests wait for the log queue (flush) on their own thread, which the runtime
    // makes the user-interface thread.
    ScopedAllowBlocking allowFlush{"the test waits for the log queue before it reads the file"};
    TemporaryDirectory temp;
    // The log folder sits two levels below the temporary folder, so the tests show that the logger
    // makes the missing parent folders too.
    std::filesystem::path logDir = temp.path() / "state" / "Orvanta";
    std::filesystem::path logFile = logDir / "orvanta.log";
    PosixFileSystem fileSystem;
    FakeConsole console;
};

// Each log call gives one console write and one file line. An empty message still gets a timestamp
// and a newline, and an embedded newline is written as is, not split or escaped. The 21 ms advance
// shows that the time is read on each call: .678 becomes .699.
TEST_F(AppLoggerTest, WritesEachLineToTheFileAndTheConsoleByteForByte) {
    AppLogger logger(label, fileSystem, console, logDir);
    EXPECT_EQ(logger.queueLabel(), "org.orvanta.Orvanta.log");
    logger.log("coordinator ready pipeline=ok developer=false device=d912d2d0ca8f31df");
    runtime.ui.advance(std::chrono::milliseconds(21));
    logger.log("");
    logger.log("two\nlines");
    logger.flush();

    const std::string expected =
        "2026-01-02T03:04:05.678Z coordinator ready pipeline=ok developer=false device=d912d2d0ca8f31df\n"
        "2026-01-02T03:04:05.699Z \n"
        "2026-01-02T03:04:05.699Z two\nlines\n";
    EXPECT_EQ(readText(logFile), expected);
    EXPECT_EQ(console.text(), expected);
    EXPECT_EQ(console.writes().size(), 3u);
}

// Building and destroying a logger creates nothing on disk. Asking for fileURL makes the folder,
// but the file only appears with the first line.
TEST_F(AppLoggerTest, TouchesNothingBeforeItIsUsed) {
    {
        AppLogger logger(label, fileSystem, console, logDir);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "state"));

    AppLogger logger(label, fileSystem, console, logDir);
    EXPECT_EQ(logger.fileURL(), logFile);
    EXPECT_TRUE(std::filesystem::is_directory(logDir));  // the location makes its folder
    EXPECT_FALSE(std::filesystem::exists(logFile));       // the file waits for the first line
}

// New lines go right after the old bytes, even when the old text has no final newline; nothing is
// inserted between them.
TEST_F(AppLoggerTest, AnExistingLogGrowsAtItsEnd) {
    std::filesystem::create_directories(logDir);
    writeText(logFile, "2025-12-31T23:59:59.000Z old line\nno newline at the end");
    AppLogger logger(label, fileSystem, console, logDir);
    logger.log("new");
    logger.flush();
    EXPECT_EQ(readText(logFile),
              "2025-12-31T23:59:59.000Z old line\nno newline at the end"
              "2026-01-02T03:04:05.678Z new\n");
}

// With umask 0 nothing is masked, so these modes are exactly the ones the logger asks for.
TEST_F(AppLoggerTest, TheLogFileIsPrivateWhateverTheUmask) {
    testing::ScopedUmask wideOpen(0);
    AppLogger logger(label, fileSystem, console, logDir);
    logger.log("scan started");
    logger.flush();
    EXPECT_EQ(testing::modeOf(logDir), 0700);
    EXPECT_EQ(testing::modeOf(logFile), 0600);
}

// The open handle follows the file through a rename, so the second line lands in the renamed file.
// Once that file is removed, the third line reaches only the console, and the log path is never
// created again.
TEST_F(AppLoggerTest, ARemovedOrRenamedLogIsNotReopened) {
    AppLogger logger(label, fileSystem, console, logDir);
    logger.log("first");
    logger.flush();
    const auto renamed = logDir / "orvanta.log.1";
    std::filesystem::rename(logFile, renamed);
    logger.log("second");
    logger.flush();
    EXPECT_FALSE(std::filesystem::exists(logFile));
    EXPECT_EQ(readText(renamed), "2026-01-02T03:04:05.678Z first\n2026-01-02T03:04:05.678Z second\n");

    std::filesystem::remove(renamed);
    logger.log("third");
    logger.flush();
    EXPECT_FALSE(std::filesystem::exists(logFile));
    EXPECT_FALSE(std::filesystem::exists(renamed));
    EXPECT_EQ(console.writes().size(), 3u);  // every line still reached standard output
}

TEST_F(AppLoggerTest, AnUnusableFolderLeavesOnlyStandardOutput) {
    // A file where the folder should be: neither folder nor log can be made (also as root).
    std::filesystem::create_directories(logDir.parent_path());
    writeText(logDir, "not a folder");
    // A regular file sits where the folder should be, so the folder cannot be made, and that
    // file's text is left as it was.
    AppLogger logger(label, fileSystem, console, logDir);
    logger.log("one");
    logger.log("two");
    logger.flush();
    EXPECT_EQ(console.text(), "2026-01-02T03:04:05.678Z one\n2026-01-02T03:04:05.678Z two\n");
    EXPECT_EQ(readText(logDir), "not a folder");
}

// A FIFO or a symbolic link put where the log goes: the line still reaches
// standard output, the log never waits on the FIFO and never writes through
// the link.
TEST_F(AppLoggerTest, AFifoOrALinkAtTheLogPathLeavesOnlyStandardOutput) {
    // A file outside the log folder holding someone else's text, which must stay unchanged in
    // every case.
    const auto elsewhere = temp.path() / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> put;
    };
    const Case cases[] = {
        {"a FIFO", [&] { testing::makeFifo(logFile); }},
        {"a link to another file", [&] { std::filesystem::create_symlink(elsewhere, logFile); }},
        {"a link to nothing", [&] { std::filesystem::create_symlink(temp.path() / "made", logFile); }},
    };
    // Each case starts from a fresh, empty folder and a fresh console, so leftovers from one case
    // cannot hide the result of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(logDir);
        std::filesystem::create_directories(logDir);
        writeText(elsewhere, "someone else's\n");
        c.put();
        FakeConsole lineConsole;
        LogFile file(fileSystem, lineConsole, logDir);
        // Opening a FIFO for writing normally blocks until a reader appears, so append must return
        // without waiting on it.
        EXPECT_TRUE(testing::returnsWithoutWaitingOn(logFile, [&] { file.append("line\n"); }));
        EXPECT_EQ(lineConsole.text(), "line\n");
        EXPECT_EQ(readText(elsewhere), "someone else's\n");
        // A link to nothing must not be followed to create its target.
        EXPECT_FALSE(std::filesystem::exists(temp.path() / "made"));
    }
}

// Four threads write 200 numbered lines each. The file must hold all 800 lines, with each thread's
// numbers in order, although threads may interleave.
TEST_F(AppLoggerTest, LinesFromManyThreadsKeepEachThreadsOrder) {
    AppLogger logger(label, fileSystem, console, logDir);
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&logger, t] {
            for (int i = 0; i < perThread; ++i) logger.log("t=" + std::to_string(t) + " i=" + std::to_string(i));
        });
    }
    for (auto& w : writers) w.join();
    logger.flush();

    std::istringstream file(readText(logFile));
    std::vector<int> next(threads, 0);
    std::string line;
    int count = 0;
    while (std::getline(file, line)) {
        ++count;
        int t = -1;
        int i = -1;
        // Each line must parse into a thread number and an index. A torn or merged line fails
        // here, or it breaks the order check below.
        ASSERT_EQ(std::sscanf(line.c_str(), "2026-01-02T03:04:05.678Z t=%d i=%d", &t, &i), 2) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        EXPECT_EQ(i, next[t]++) << line;
    }
    EXPECT_EQ(count, threads * perThread);
}

// With no log folder, fileURL is empty and the file system is never touched, yet every line still
// reaches the console.
TEST(AppLoggerWithoutHomeTest, WithNoLogFolderLinesGoToStandardOutput) {
    FakeFileSystem fs;
    FakeConsole console;
    AppLogger logger(label, fs, console, std::nullopt);
    EXPECT_EQ(logger.fileURL(), std::nullopt);
    logger.log("hello");
    logger.flush();
    EXPECT_EQ(console.writes().size(), 1u);
    EXPECT_EQ(fs.createFileCalls, 0);
    EXPECT_EQ(fs.openCalls, 0);
}

// The failure rules, on the in-memory file system.
class LogFileFailureTest : public ::testing::Test {
protected:
    FakeFileSystem fs;
    FakeConsole console;
    // This path exists only in the in-memory file system.
    const std::filesystem::path logDir = "/home/ada/.local/state/Orvanta";
    const std::filesystem::path logFile = logDir / "orvanta.log";
};

// A failed create is remembered. Even once creating would succeed, the second append makes no new
// create or open call, and both lines still reach the console.
TEST_F(LogFileFailureTest, AFileThatCannotBeCreatedIsNeverTriedAgain) {
    fs.failCreateFile = true;
    LogFile file(fs, console, logDir);
    file.append("a\n");
    fs.failCreateFile = false;  // even once it would work
    file.append("b\n");
    EXPECT_EQ(fs.createFileCalls, 1);
    EXPECT_EQ(fs.openCalls, 1);
    EXPECT_EQ(fs.contents(logFile), std::nullopt);
    EXPECT_EQ(console.text(), "a\nb\n");
}

// A failed open leaves the created file empty and is not retried, while the console still gets
// every line.
TEST_F(LogFileFailureTest, AFileThatCannotBeOpenedIsNeverTriedAgain) {
    fs.failOpen = true;
    LogFile file(fs, console, logDir);
    file.append("a\n");
    fs.failOpen = false;
    file.append("b\n");
    EXPECT_EQ(fs.openCalls, 1);
    EXPECT_EQ(fs.contents(logFile), "");  // created, never written
    EXPECT_EQ(console.text(), "a\nb\n");
}

// location still reports the path although the folder could not be made, and the line goes only to
// the console.
TEST_F(LogFileFailureTest, AFolderThatCannotBeMadeIsIgnored) {
    fs.failCreateDirectories = true;
    LogFile file(fs, console, logDir);
    EXPECT_EQ(file.location(), logFile);
    file.append("a\n");
    EXPECT_EQ(console.text(), "a\n");
    EXPECT_FALSE(fs.exists(logFile));
}

// A failed write loses only that line from the file. With a single open, the same handle carries
// on once writes succeed, and the console gets all three lines.
TEST_F(LogFileFailureTest, AFailedWriteDropsTheLineFromTheFileOnly) {
    LogFile file(fs, console, logDir);
    file.append("a\n");
    fs.setAppendWritesFail(true);  // the disk is full
    file.append("b\n");
    fs.setAppendWritesFail(false);  // space again: the same handle goes on
    file.append("c\n");
    EXPECT_EQ(fs.contents(logFile), "a\nc\n");
    EXPECT_EQ(console.text(), "a\nb\nc\n");
    EXPECT_EQ(fs.openCalls, 1);
}

// An existing file is opened and appended to without any createFile call.
TEST_F(LogFileFailureTest, AnExistingFileIsNotCreatedAgain) {
    fs.putFile(logFile, "old\n");
    LogFile file(fs, console, logDir);
    file.append("new\n");
    EXPECT_EQ(fs.createFileCalls, 0);
    EXPECT_EQ(fs.contents(logFile), "old\nnew\n");
}

}  // namespace
}  // namespace orvanta
