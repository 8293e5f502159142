// The camera replay switch: reading it, and opening the file as the camera would.
#include "app/camera_replay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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

// Why `path` cannot be read as a file: it cannot be opened, or is no regular
// file; nothing when it can. Opened without blocking, so a FIFO in its place
// is refused at once.
std::optional<std::string> notARegularFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    struct stat status {};
    const bool statted = ::fstat(fd, &status) == 0;
    const int error = errno;
    ::close(fd);
    if (!statted) return std::strerror(error);
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    return std::nullopt;
}

// The file itself, before any decoder sees it: there, readable, and a regular file.
void checkRegularFile(const ReplaySource& replay) {
    if (auto reason = notARegularFile(replay.path)) throw replayError(replay, *reason);
}

// A pattern of numbered images as the image-sequence reader takes it: one
// "%d" or "%u", with an optional "0" and an optional width of one digit.
struct ImagePattern {
    std::string before;
    std::string after;
    bool zeros = false;
    std::size_t width = 0;

    // The name of image `number`, as printf would make it.
    std::filesystem::path frame(unsigned number) const {
        const std::string digits = std::to_string(number);
        const std::string padding(digits.size() < width ? width - digits.size() : 0, zeros ? '0' : ' ');
        return before + padding + digits + after;
    }
};

std::optional<ImagePattern> imagePattern(const std::string& path) {
    const std::size_t percent = path.find('%');
    if (percent == std::string::npos) return std::nullopt;
    ImagePattern pattern;
    pattern.before = path.substr(0, percent);
    std::size_t at = percent + 1;
    if (at < path.size() && path[at] == '0') {
        pattern.zeros = true;
        ++at;
    }
    if (at < path.size() && path[at] >= '1' && path[at] <= '9') {
        pattern.width = static_cast<std::size_t>(path[at] - '0');
        ++at;
    }
    if (at >= path.size() || (path[at] != 'd' && path[at] != 'u')) return std::nullopt;
    pattern.after = path.substr(at + 1);
    if (pattern.after.find('%') != std::string::npos) return std::nullopt;
    return pattern;
}

bool isPresent(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The images a pattern names, before the image-sequence reader sees them: it
// counts them from image 0, or 1 when there is no 0, to the first one missing,
// and opens each on the way, so a FIFO among them would hold the start. Each
// must be a regular file; the first one that is not ends the check with its
// name and the reason. A pattern that the reader does not take is left to it.
void checkImageSequence(const ReplaySource& replay) {
    const std::optional<ImagePattern> pattern = imagePattern(replay.path.string());
    if (!pattern) return;
    unsigned number = isPresent(pattern->frame(0)) ? 0 : 1;
    const std::filesystem::path first = pattern->frame(number);
    if (!isPresent(first)) {
        throw replayError(replay, "no first image: neither " + pattern->frame(0).string() + " nor " + first.string() +
                                      " is there");
    }
    for (std::filesystem::path image = first; isPresent(image); image = pattern->frame(++number)) {
        if (auto reason = notARegularFile(image)) throw replayError(replay, image.string() + ": " + *reason);
    }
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
    if (replay.path.string().find('%') == std::string::npos) {
        checkRegularFile(replay);
    } else {
        checkImageSequence(replay);
    }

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
