// Finding the V4L2 cameras: the /dev/video* nodes, whether they capture video,
// whether Orvanta may open them, and whether the camera is built in.
//
// Linux has no camera-permission prompt. A node that cannot be opened for lack
// of permission (EACCES) is what "denied" means here; a machine whose nodes all
// open (or that has none) is "authorized":
//
//   auto nodes = probeVideoNodes(paths);
//   auto status = authorizationFromProbes(nodes);
//   const VideoNodeProbe* camera = firstCaptureNode(nodes, /*builtInOnly=*/true);
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/capture/capture_system.h"

namespace orvanta {

// Where the device nodes and sysfs are (replaceable in tests).
struct V4l2Paths {
    std::filesystem::path devDir = "/dev";
    std::filesystem::path sysfsDir = "/sys";
};

struct VideoNodeProbe {
    std::string path;        // "/dev/video0"
    int openError = 0;       // errno of a failed open, 0 when it opened
    bool canCapture = false;  // a video-capture node (not metadata or output only)
    bool builtIn = false;    // on a port the firmware calls fixed (a laptop's own camera)
};

// The video node names in `devDir` ("video0", "video2", "video10"), by number.
std::vector<std::string> videoNodeNames(const std::filesystem::path& devDir);

// Whether QUERYCAP's capability words describe a node that captures video.
bool canCaptureVideo(std::uint32_t capabilities, std::uint32_t deviceCaps);

// Whether sysfs calls the port of video node `nodeName` fixed (built in).
bool isBuiltInNode(const std::filesystem::path& sysfsDir, const std::string& nodeName);

// Opens every node read-write, asks QUERYCAP and closes it again. It blocks:
// it is reached through the capture system's look-ups, which mark it.
std::vector<VideoNodeProbe> probeVideoNodes(const V4l2Paths& paths);

// authorized when some node captures; denied when none does and some node
// refused to open for lack of permission; authorized otherwise (no camera).
CaptureAuthorizationStatus authorizationFromProbes(const std::vector<VideoNodeProbe>& probes);

// The first node that opened and captures (and is built in, when asked), or nullptr.
const VideoNodeProbe* firstCaptureNode(const std::vector<VideoNodeProbe>& probes, bool builtInOnly);

}  // namespace orvanta
