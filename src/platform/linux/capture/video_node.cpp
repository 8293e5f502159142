// Probing /dev/video* nodes with QUERYCAP, and the status rules over the results.
#include "platform/linux/capture/video_node.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/linux/core/unique_descriptor.h"

namespace orvanta {

namespace {

constexpr std::string_view nodePrefix = "video";

// The name must be "video" plus at least one character, all of them digits: "video0" and "video12"
// pass, while "video", "videoX" and "video1a" do not.
bool hasNodeNumber(const std::string& name) {
    if (name.size() <= nodePrefix.size() || name.compare(0, nodePrefix.size(), nodePrefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(nodePrefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// hasNodeNumber has already ensured the digits, so strtoul reads the whole suffix.
unsigned long nodeNumber(const std::string& name) { return std::strtoul(name.c_str() + nodePrefix.size(), nullptr, 10); }

}  // namespace

std::vector<std::string> videoNodeNames(const std::filesystem::path& devDir) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing or unreadable directory sets error and ends the loop at once, giving an empty list
    // instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(devDir, error)) {
        const std::string name = entry.path().filename().string();
        if (hasNodeNumber(name)) names.push_back(name);
    }
    // Sorted by number, so "video10" follows "video2", which a plain string sort would put before
    // it.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return nodeNumber(a) < nodeNumber(b); });
    return names;
}

bool canCaptureVideo(std::uint32_t capabilities, std::uint32_t deviceCaps) {
    // DEVICE_CAPS describes this node; without it the driver's word is all there is.
    const std::uint32_t caps = (capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? deviceCaps : capabilities;
    // Both video capture and streaming must be present; a node lacking either is not used as a
    // camera.
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
}

bool isBuiltInNode(const std::filesystem::path& sysfsDir, const std::string& nodeName) {
    // The node's device is an interface of a USB device; the port flag sits on that device.
    std::ifstream file(sysfsDir / "class" / "video4linux" / nodeName / "device" / ".." / "removable");
    std::string word;
    // A missing file, an empty one or any other word means the node is not built in.
    return static_cast<bool>(file >> word) && word == "fixed";
}

std::vector<VideoNodeProbe> probeVideoNodes(const V4l2Paths& paths) {
    std::vector<VideoNodeProbe> probes;
    for (const std::string& name : videoNodeNames(paths.devDir)) {
        VideoNodeProbe probe;
        probe.path = (paths.devDir / name).string();
        // UniqueDescriptor closes the node at the end of each iteration. On a failed open only
        // openError is set, and canCapture and builtIn keep their defaults.
        UniqueDescriptor fd(::open(probe.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            probe.openError = errno;
        } else {
            v4l2_capability caps{};
            // A failed QUERYCAP leaves canCapture at its default, while builtIn is still read.
            if (::ioctl(fd.get(), VIDIOC_QUERYCAP, &caps) == 0) {
                probe.canCapture = canCaptureVideo(caps.capabilities, caps.device_caps);
            }
            probe.builtIn = isBuiltInNode(paths.sysfsDir, name);
        }
        probes.push_back(std::move(probe));
    }
    return probes;
}

// The first node that opened and captures decides "authorized". "Denied" needs no such node and at
// least one refused with EACCES or EPERM. An empty list, or only other errors, also gives
// "authorized".
CaptureAuthorizationStatus authorizationFromProbes(const std::vector<VideoNodeProbe>& probes) {
    bool refused = false;
    for (const VideoNodeProbe& probe : probes) {
        if (probe.openError == 0 && probe.canCapture) return CaptureAuthorizationStatus::authorized;
        if (probe.openError == EACCES || probe.openError == EPERM) refused = true;
    }
    return refused ? CaptureAuthorizationStatus::denied : CaptureAuthorizationStatus::authorized;
}

// The pointer points into probes and is valid only as long as that vector lives unchanged.
const VideoNodeProbe* firstCaptureNode(const std::vector<VideoNodeProbe>& probes, bool builtInOnly) {
    for (const VideoNodeProbe& probe : probes) {
        if (probe.openError == 0 && probe.canCapture && (!builtInOnly || probe.builtIn)) return &probe;
    }
    return nullptr;
}

}  // namespace orvanta
