// AppLog's process-wide logger, made once from the installed platform services,
// and a logger installed in its place.
//
// The process-wide logger lives until the process ends, so the services it is
// made from do too; every test case runs in its own process under CTest.
#include <gtest/gtest.h>

#include "core/app_log.h"
#include "core/app_logger.h"
#include "platform/linux/core/posix_file_system.h"
#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_app_info.h"
#include "support/fakes/fake_app_paths.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_file_system.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

using namespace testing;

TEST(AppLogTest, TheProcessLoggerWritesTheLogFileOfTheInstalledPaths) {
    static TemporaryDirectory temp;
    static FakeAppPaths paths;
    static FakeAppInfo info;
    static PosixFileSystem fileSystem;
    static FakeConsole console;
    paths.logDir = temp.path() / "state" / "Orvanta";
    info.bundleId = "org.orvanta.Test";
    PlatformServices services;
    services.paths = &paths;
    services.appInfo = &info;
    services.fileSystem = &fileSystem;
    services.console = &console;
    ScopedPlatformServices scope(services);
    TestRuntime runtime;
    ScopedAllowBlocking allowFlush("the test waits for the log queue before it reads the file");
    runtime.ui.setWallNow(Date::fromUnixSeconds(1767323045.678));

    EXPECT_EQ(AppLog::fileURL(), temp.path() / "state" / "Orvanta" / "orvanta.log");
    AppLog::log("app started version=1.2.3");
    AppLog::log("second");
    AppLog::flush();

    const std::string expected =
        "2026-01-02T03:04:05.678Z app started version=1.2.3\n"
        "2026-01-02T03:04:05.678Z second\n";
    EXPECT_EQ(readText(*AppLog::fileURL()), expected);
    EXPECT_EQ(console.text(), expected);

    // Made once: other services installed later change nothing.
    FakeAppPaths otherPaths;
    otherPaths.logDir = temp.path() / "elsewhere";
    PlatformServices other = services;
    other.paths = &otherPaths;
    ScopedPlatformServices otherScope(other);
    AppLog::log("third");
    AppLog::flush();
    EXPECT_EQ(AppLog::fileURL(), temp.path() / "state" / "Orvanta" / "orvanta.log");
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "elsewhere"));
}

TEST(AppLogTest, AnInstalledLoggerTakesTheLines) {
    FakeFileSystem fs;
    FakeConsole console;
    AppLogger logger("org.orvanta.Orvanta.log", fs, console, std::filesystem::path("/logs"));
    EXPECT_EQ(installAppLogger(&logger), nullptr);
    EXPECT_EQ(installedAppLogger(), &logger);
    TestRuntime runtime;
    ScopedAllowBlocking allowFlush("the test waits for the log queue before it reads the file");
    runtime.ui.setWallNow(Date::fromUnixSeconds(1767225600.0));

    AppLog::log("trigger skipped: session locked");
    AppLog::flush();
    EXPECT_EQ(AppLog::fileURL(), std::filesystem::path("/logs/orvanta.log"));
    EXPECT_EQ(fs.contents("/logs/orvanta.log"), "2026-01-01T00:00:00.000Z trigger skipped: session locked\n");
    EXPECT_EQ(installAppLogger(nullptr), &logger);
}

}  // namespace
}  // namespace orvanta
