// The switch that puts a video file in place of the camera:
// ORVANTA_CAMERA_REPLAY=/path/to/video orvanta
//
// For demonstrations, and for trying the whole program without a camera:
// every scan and every enrollment then reads the file from its start, at the
// pace it was recorded, as if a camera filmed it. The switch is read once at
// start; the file is opened there as the camera would open it, so a file that
// is missing, is no regular file or is no video OpenCV can decode ends the
// start with the reason instead of failing later at every scan. A pattern of
// numbered images ("frames/%03d.png") is checked image by image first: from
// image 0, or 1 where there is no 0, each one there up to the first one
// missing must be a regular file (a FIFO among them would hold the start).
//
//   std::optional<ReplaySource> replay = cameraReplayFromEnvironment();
//   if (replay) CaptureFormat format = checkCameraReplay(*replay);   // throws CameraReplayError
#pragma once

#include <optional>
#include <stdexcept>

#include "platform/capture/capture_device.h"
#include "platform/linux/capture/replay_device.h"

namespace orvanta {

inline constexpr char cameraReplayVariable[] = "ORVANTA_CAMERA_REPLAY";

// The replay file cannot serve as the camera; what() reads
// "ORVANTA_CAMERA_REPLAY: <path>: <reason>", and for an image of a pattern
// "ORVANTA_CAMERA_REPLAY: <pattern>: <image>: <reason>".
class CameraReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The replay that `value` (the variable's value; null when unset) asks for,
// played at the clip's own pace; nothing when it is unset or empty. A relative
// path is taken from the current folder.
std::optional<ReplaySource> cameraReplayFrom(const char* value);
// The same for this process's environment.
std::optional<ReplaySource> cameraReplayFromEnvironment();

// Opens the replay as the capture system opens a camera and returns its
// format (size and frame rate). Throws CameraReplayError; never blocks on a
// FIFO or a device put in the file's place.
CaptureFormat checkCameraReplay(const ReplaySource& replay);

}  // namespace orvanta
