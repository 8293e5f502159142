// Orvanta's entry point, for now: installs the Linux core services, logs the
// start, tells the user where Orvanta keeps its files and what is not there
// yet, and exits once the log line is written.
#include <string>
#include <string_view>

#include "core/app_log.h"
#include "platform/core/app_info.h"
#include "platform/core/console.h"
#include "platform/linux/core/linux_core_services.h"
#include "platform/core/platform_services.h"
#include "platform/linux/core/process_hardening.h"

namespace {

std::string describe(const std::optional<std::filesystem::path>& path) {
    return path ? path->string() : std::string("(none: no home folder)");
}

}  // namespace

int main() {
    using namespace orvanta;
    // First, before anything secret is in memory: no core dumps, not dumpable.
    hardenProcess();

    LinuxCoreServices core;
    PlatformServices services;
    core.fill(services);
    installPlatformServices(services);
    core.defaults().setNoticeHandler([](std::string_view line) { AppLog::log(line); });

    const AppInfo& info = services.appInfo();
    AppLog::log("app started version=" + info.shortVersion() + " build=" + info.buildVersion());
    AppLog::flush();

    const std::string text =
        "Orvanta " + info.shortVersion() + " (" + info.bundleIdentifier() + ")\n" +
        "  log file:      " + describe(AppLog::fileURL()) + "\n" +
        "  settings file: " + describe(core.paths().defaultsFile()) + "\n" +
        "  data folder:   " + describe(core.paths().dataDirectory()) + "\n" +
        "Camera capture, face recognition, liveness checks, the sealed keyring\n"
        "storage, lock-screen watching and password typing are built, but the tray\n"
        "application that joins them is not built yet, so Orvanta cannot unlock\n"
        "anything and exits now.\n";
    services.console().write(text);
    return 0;
}
