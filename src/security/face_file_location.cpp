// The face file's location, worked out once per data folder.
#include "security/face_file_location.h"

#include <mutex>

#include "platform/core/app_paths.h"
#include "platform/core/file_system.h"
#include "platform/core/platform_services.h"

namespace orvanta::FaceFileLocation {

namespace {

struct Location {
    std::mutex mutex;
    bool made = false;
    std::optional<std::filesystem::path> folder;
    std::optional<std::filesystem::path> url;
};

Location& location() {
    static Location instance;
    return instance;
}

}  // namespace

std::optional<std::filesystem::path> fileURL() {
    // Made once for the data folder (main installs its paths once; each test
    // installs its own folder, and gets its own location).
    const PlatformServices& services = platformServices();
    const std::optional<std::filesystem::path> folder = services.paths().dataDirectory();
    Location& cached = location();
    std::lock_guard guard(cached.mutex);
    if (!cached.made || cached.folder != folder) {
        cached.made = true;
        cached.folder = folder;
        cached.url.reset();
        if (folder) {
            services.fileSystem().createDirectories(*folder);
            cached.url = *folder / fileName;
        }
    }
    return cached.url;
}

void resetForTesting() {
    Location& cached = location();
    std::lock_guard guard(cached.mutex);
    cached.made = false;
    cached.folder.reset();
    cached.url.reset();
}

}  // namespace orvanta::FaceFileLocation
