// A small MJPEG AVI with two damaged headers, for the capture paths that must survive it.
//
// The stream header's size is broken, so FFmpeg refuses the clip; OpenCV's own
// AVI reader still opens it, decodes the first three frames and then throws
// cv::Exception at the fourth frame's chunk, whose size is broken too:
//
//   writeDamagedClip(directory / "damaged.avi");
//   cv::VideoCapture reader(path, cv::CAP_OPENCV_MJPEG);
//   reader.read(frame);                                  // three times fine, then throws
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <opencv2/videoio.hpp>

namespace orvanta::testing {

// Frames OpenCV's AVI reader decodes from the damaged clip before it throws.
inline constexpr int framesBeforeDamage = 3;

// Writes the damaged clip (320×240, ten grey frames at 30 a second) to `path`.
inline void writeDamagedClip(const std::filesystem::path& path) {
    {
        cv::VideoWriter writer(path.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                               cv::Size(320, 240));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 10; ++i) writer.write(cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(5 + 6 * i)));
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The 32-bit little-endian size that follows a chunk's four-character code.
    auto breakSizeAfter = [&bytes](std::size_t fourcc) {
        ASSERT_NE(fourcc, std::string::npos);
        ASSERT_LE(fourcc + 8, bytes.size());
        bytes.replace(fourcc + 4, 4, std::string(4, '\xff'));
    };
    breakSizeAfter(bytes.find("strh"));
    std::size_t chunk = std::string::npos;
    for (int k = 0; k <= framesBeforeDamage; ++k) {
        chunk = bytes.find("00dc", chunk == std::string::npos ? 0 : chunk + 1);
        ASSERT_NE(chunk, std::string::npos);
    }
    breakSizeAfter(chunk);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

}  // namespace orvanta::testing
