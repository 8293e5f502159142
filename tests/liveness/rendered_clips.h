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
};

// Prints the clip's name in test output.
inline void PrintTo(const RenderedClip& clip, std::ostream* out) { *out << clip.name; }

// The frame rate of every clip.
inline constexpr double clipFramesPerSecond = 15;

// Every clip of the rendered set, in manifest order; throws std::runtime_error
// when the set has not been rendered.
std::vector<RenderedClip> renderedClips();

// kphotoalbum's webcam clip of a person (160 x 120, 15 frames a second).
RenderedClip webcamClip();

// The decoded frames (BGR) of a clip; throws std::runtime_error when it cannot be read.
std::vector<cv::Mat> clipFrames(const std::filesystem::path& path);

}  // namespace orvanta::testing
