// Real face photos for the face-analysis tests, from Debian packages: dlib's
// example photos (libdlib19.1) and kphotoalbum's demo photos and webcam clip
// (unpacked by scripts/setup.d/20-face-photos).
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "platform/imaging/image.h"

namespace orvanta::testing {

inline const std::filesystem::path dlibExamples{"/usr/share/doc/libdlib19.1/examples"};
inline const std::filesystem::path kphotoalbumDemo{std::string(ORVANTA_SOURCE_DIR) +
                                                  "/.cache/fixtures/kphotoalbum/usr/share/kphotoalbum/demo"};

inline Image loadPhoto(const std::filesystem::path& path) {
    const cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("cannot read the test photo " + path.string());
    return Image::fromBgr(bgr);
}

// Every photo of the five people of dlib's `johns` set (150 × 150 face crops), sorted.
inline std::vector<std::filesystem::path> johnsPhotos() {
    std::vector<std::filesystem::path> photos;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dlibExamples / "johns"))
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path());
    std::sort(photos.begin(), photos.end());
    return photos;
}

// The frames of kphotoalbum's 160 × 120 webcam clip of one person.
inline std::vector<Image> webcamClipFrames() {
    cv::VideoCapture clip((kphotoalbumDemo / "movie.avi").string());
    if (!clip.isOpened()) throw std::runtime_error("cannot open the webcam clip; run scripts/setup");
    std::vector<Image> frames;
    cv::Mat bgr;
    while (clip.read(bgr)) frames.push_back(Image::fromBgr(bgr));
    return frames;
}

}  // namespace orvanta::testing
