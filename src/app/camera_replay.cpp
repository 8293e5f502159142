// The camera replay switch: reading it, and opening the file as the camera would.
#include "app/camera_replay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/capture/capture_system.h"
#include "platform/linux/capture/linux_capture_system.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

namespace {

CameraReplayError replayError(const ReplaySource& replay, const std::string& reason) {
    return CameraReplayError(std::string(cameraReplayVariable) + ": " + replay.path.string() + ": " + reason);
}

// The file itself, before any decoder sees it: there, readable, and a regular
// file. Opened without blocking, so a FIFO in its place is refused at once.
void checkRegularFile(const ReplaySource& replay) {
    const int fd = ::open(replay.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw replayError(replay, std::strerror(errno));
    struct stat status {};
    const bool statted = ::fstat(fd, &status) == 0;
    const int error = errno;
    ::close(fd);
    if (!statted) throw replayError(replay, std::strerror(error));
    if (!S_ISREG(status.st_mode)) throw replayError(replay, "not a regular file");
}

}  // namespace

std::optional<ReplaySource> cameraReplayFrom(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(value, error);
    if (error) path = value;
    return ReplaySource{std::move(path), ReplayPacing::clipTime};
}

std::optional<ReplaySource> cameraReplayFromEnvironment() {
    return cameraReplayFrom(std::getenv(cameraReplayVariable));
}

CaptureFormat checkCameraReplay(const ReplaySource& replay) {
    ScopedAllowBlocking allow("the replay switch is checked once, before the application starts");
    // A printf-style pattern names numbered images, which the decoder finds itself.
    if (replay.path.string().find('%') == std::string::npos) checkRegularFile(replay);

    LinuxCaptureSystem capture(replay);
    const std::shared_ptr<CaptureDevice> device = capture.defaultVideoDevice();
    try {
        capture.openInput(device);
    } catch (const CaptureError&) {
        throw replayError(replay, "not a video that can be read");
    }
    return device->activeFormat();
}

}  // namespace orvanta
