// AppLog's process-wide logger, made once from the installed platform services,
// and a logger installed in its place.
#include <gtest/gtest.h>

#include "core/app_log.h"
#include "core/app_logger.h"
#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_app_paths.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_file_system.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace testing;

// A real file system lets the process logger create a real file under the temporary directory, and
// the same lines must also reach the console.
TEST(AppLogTest, TheProcessLoggerWritesTheLogFileOfTheInstalledPaths) {
    TestEnvironment env({.realFileSystem = true, .captureLog = false});
    env.appInfo.bundleId = "org.orvanta.Test";
    env.runtime.ui.setWallNow(Date::fromUnixSeconds(1767323045.678));
    const std::filesystem::path logDir = env.temporaryDirectory() / "state" / "Orvanta";
    // flush blocks until the log queue drains, so this thread must be allowed to block.
    ScopedAllowBlocking allowFlush("the test waits for the log queue before it reads the file");

    EXPECT_EQ(AppLog::fileURL(), logDir / "orvanta.log");
    AppLog::log("app started version=1.2.3");
    AppLog::log("second");
    AppLog::flush();

    // Each line is the fixed wall-clock time in UTC with milliseconds, a space, the message and a
    // newline. Both lines share one timestamp because the clock is never advanced.
    const std::string expected =
        "2026-01-02T03:04:05.678Z app started version=1.2.3\n"
        "2026-01-02T03:04:05.678Z second\n";
    EXPECT_EQ(readText(*AppLog::fileURL()), expected);
    EXPECT_EQ(env.console.text(), expected);

    // Made once: other services installed later change nothing.
    FakeAppPaths otherPaths;
    otherPaths.logDir = env.temporaryDirectory() / "elsewhere";
    // Paths installed after the first use must not move the log: the file location stays the same
    // and the new folder is never created.
    ScopedPlatformServices otherScope(env.services().setPaths(otherPaths));
    AppLog::log("third");
    AppLog::flush();
    EXPECT_EQ(AppLog::fileURL(), logDir / "orvanta.log");
    EXPECT_FALSE(std::filesystem::exists(env.temporaryDirectory() / "elsewhere"));
}

TEST(AppLogTest, AnInstalledLoggerTakesTheLines) {
    TestEnvironment env({.captureLog = false});
    FakeFileSystem fs;
    FakeConsole console;
    AppLogger logger("org.orvanta.Orvanta.log", fs, console, std::filesystem::path("/logs"));
    // installAppLogger returns the logger it replaces, null here, and AppLog calls go to the
    // installed one from then on.
    EXPECT_EQ(installAppLogger(&logger), nullptr);
    EXPECT_EQ(installedAppLogger(), &logger);
    ScopedAllowBlocking allowFlush("the test waits for the log queue before it reads the file");
    env.runtime.ui.setWallNow(Date::fromUnixSeconds(1767225600.0));

    AppLog::log("trigger skipped: session locked");
    AppLog::flush();
    EXPECT_EQ(AppLog::fileURL(), std::filesystem::path("/logs/orvanta.log"));
    EXPECT_EQ(fs.contents("/logs/orvanta.log"), "2026-01-01T00:00:00.000Z trigger skipped: session locked\n");
    // Installing null hands back the logger being replaced, so nothing points at this local logger
    // once the test returns.
    EXPECT_EQ(installAppLogger(nullptr), &logger);
}

}  // namespace
}  // namespace orvanta
