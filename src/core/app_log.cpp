// AppLog: the process-wide logger, made once and never released.
#include "core/app_log.h"

#include "core/app_logger.h"
#include "platform/core/app_info.h"
#include "platform/core/app_paths.h"
#include "platform/core/platform_services.h"

namespace orvanta {

namespace {

AppLogger& processLogger() {
    // Never destroyed: lines may still be logged while static objects are torn down.
    static AppLogger* const logger = [] {
        const PlatformServices& services = platform();
        const AppInfo& info = required(services.appInfo, "AppInfo");
        const AppPaths& paths = required(services.paths, "AppPaths");
        return new AppLogger(info.bundleIdentifier() + ".log", required(services.fileSystem, "FileSystem"),
                             required(services.console, "Console"), paths.logDirectory());
    }();
    return *logger;
}

AppLogger& activeLogger() {
    if (AppLogger* installed = installedAppLogger()) return *installed;
    return processLogger();
}

}  // namespace

void AppLog::log(std::string_view message) { activeLogger().log(message); }

std::optional<std::filesystem::path> AppLog::fileURL() { return activeLogger().fileURL(); }

void AppLog::flush() { activeLogger().flush(); }

}  // namespace orvanta
