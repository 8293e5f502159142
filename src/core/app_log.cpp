// AppLog: the process-wide logger, made once and kept for the whole run.
#include "core/app_log.h"

#include <atomic>
#include <mutex>

#include "core/app_logger.h"
#include "platform/core/app_info.h"
#include "platform/core/app_paths.h"
#include "platform/core/platform_services.h"

namespace orvanta {

namespace {

// Never destroyed by the program: lines may still be logged while static
// objects are torn down. Both are constant-initialised, so they outlive those.
std::atomic<AppLogger*> processLoggerInstance{nullptr};
std::mutex processLoggerCreation;

AppLogger& processLogger() {
    if (AppLogger* logger = processLoggerInstance.load(std::memory_order_acquire)) return *logger;
    std::lock_guard guard(processLoggerCreation);
    AppLogger* logger = processLoggerInstance.load(std::memory_order_relaxed);
    if (logger == nullptr) {
        const PlatformServices& services = platformServices();
        const AppInfo& info = services.appInfo();
        const AppPaths& paths = services.paths();
        logger = new AppLogger(info.bundleIdentifier() + ".log", services.fileSystem(), services.console(),
                               paths.logDirectory());
        processLoggerInstance.store(logger, std::memory_order_release);
    }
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

void AppLog::resetForTesting() {
    std::lock_guard guard(processLoggerCreation);
    delete processLoggerInstance.exchange(nullptr);  // writes what it holds, then stops its queue
}

}  // namespace orvanta
