// The rendered liveness clips (tests/liveness/rendered/render_clips.py, made
// at build time into the build tree) and kphotoalbum's real webcam clip, read
// frame by frame for the scan replay.
//
//   for (const RenderedClip& clip : renderedClips())
//       for (const cv::Mat& picture : clipFrames(clip.path)) ...
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace orvanta::testing {

struct RenderedClip {
    std::string name;             // file name without extension
    std::filesystem::path path;
    std::string kind;             // print-yaw, print-still-jitter, screen, tablet-video, live, live-blink, webcam, ...
    bool live = false;            // a face with depth (or a real person), not a spoof
    std::vector<int> blinkFrames;  // clip frames during which the eyes close (blinking heads)
};

// Prints the clip's name in test output.
inline void PrintTo(const RenderedClip& clip, std::ostream* out) { *out << clip.name; }

// The frame rate of every clip.
inline constexpr double clipFramesPerSecond = 15;

// Every clip of the rendered set, in manifest order; throws std::runtime_error
// when the set has not been rendered.
std::vector<RenderedClip> renderedClips();

// One clip of the outline set (tests/liveness/rendered/device_scenes.py) with
// its ground truth per frame.
struct OutlineClip {
    struct Frame {
        std::vector<cv::Point2d> outline;  // the device's outline, four corners; empty for a live head
        std::vector<cv::Point2d> inner;    // its screen or printed picture, four corners; empty for a live head
        cv::Rect2d face;                   // the box round the face's 68 landmark points
    };
    std::string name;    // file name without extension
    std::filesystem::path path;
    std::string kind;    // outline-phone, outline-tablet, outline-print, outline-device or outline-head-<backdrop>
    bool device = false;  // a phone, tablet or print wholly in view; otherwise a live head
    std::string details;  // bezel, background and motion blur, or the backdrop
    std::vector<Frame> frames;
};

inline void PrintTo(const OutlineClip& clip, std::ostream* out) { *out << clip.name; }

// Every clip of the outline set, in its manifest's order; throws
// std::runtime_error when the set has not been rendered.
std::vector<OutlineClip> outlineClips();

// kphotoalbum's webcam clip of a person (160 x 120, 15 frames a second).
RenderedClip webcamClip();

// The decoded frames (BGR) of a clip; throws std::runtime_error when it cannot be read.
std::vector<cv::Mat> clipFrames(const std::filesystem::path& path);

}  // namespace orvanta::testing
