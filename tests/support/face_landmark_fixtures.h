// Builds face landmarks for tests from points written in pixels of the image
// (origin top-left), the space the recognition code works in.
//
//   FaceLandmarks landmarks = LandmarksBuilder({640, 480})
//       .region(FaceLandmarkFeature::leftEye, {{300, 200}, {310, 198}, {320, 200}})
//       .region(FaceLandmarkFeature::nose, {{320, 260}})
//       .build();
#pragma once

#include <memory>
#include <vector>

#include <opencv2/core/types.hpp>

#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_landmarks.h"

namespace orvanta::testing {

// A region from points in pixels of an image of `imageSize`.
inline FaceLandmarkRegion regionFromPixels(const std::vector<PixelPoint>& points, cv::Size2d imageSize) {
    std::vector<NormalizedPoint> normalized;
    normalized.reserve(points.size());
    for (const PixelPoint& p : points) normalized.push_back(toNormalized(p, imageSize));
    return FaceLandmarkRegion(std::move(normalized));
}

class LandmarksBuilder {
public:
    explicit LandmarksBuilder(cv::Size2d imageSize) : imageSize_(imageSize) {}

    LandmarksBuilder& region(FaceLandmarkFeature feature, const std::vector<PixelPoint>& pixels) {
        landmarks_.setRegion(feature, regionFromPixels(pixels, imageSize_));
        return *this;
    }
    FaceLandmarks build() const { return landmarks_; }
    std::shared_ptr<const FaceLandmarks> share() const { return std::make_shared<const FaceLandmarks>(landmarks_); }

private:
    cv::Size2d imageSize_;
    FaceLandmarks landmarks_;
};

}  // namespace orvanta::testing
