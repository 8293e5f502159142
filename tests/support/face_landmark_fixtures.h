// Builds face landmarks for tests from points written in top-left image
// pixels, the space the recognition code works in.
//
//   FaceLandmarks landmarks = LandmarksBuilder({640, 480})
//       .region(FaceLandmarkFeature::leftEye, {{300, 200}, {310, 198}, {320, 200}})
//       .region(FaceLandmarkFeature::nose, {{320, 260}})
//       .build();
#pragma once

#include <memory>
#include <vector>

#include <opencv2/core/types.hpp>

#include "platform/vision/face_landmarks.h"

namespace orvanta::testing {

// A region from points in top-left pixels of an image of `imageSize`.
inline FaceLandmarkRegion regionFromTopLeftPixels(const std::vector<cv::Point2d>& points, cv::Size2d imageSize) {
    std::vector<cv::Point2d> bottomLeft;
    bottomLeft.reserve(points.size());
    for (const cv::Point2d& p : points) bottomLeft.emplace_back(p.x, imageSize.height - p.y);
    return FaceLandmarkRegion::fromPointsInImage(bottomLeft, imageSize);
}

class LandmarksBuilder {
public:
    explicit LandmarksBuilder(cv::Size2d imageSize) : imageSize_(imageSize) {}

    LandmarksBuilder& region(FaceLandmarkFeature feature, const std::vector<cv::Point2d>& topLeftPixels) {
        landmarks_.setRegion(feature, regionFromTopLeftPixels(topLeftPixels, imageSize_));
        return *this;
    }
    FaceLandmarks build() const { return landmarks_; }
    std::shared_ptr<const FaceLandmarks> share() const { return std::make_shared<const FaceLandmarks>(landmarks_); }

private:
    cv::Size2d imageSize_;
    FaceLandmarks landmarks_;
};

}  // namespace orvanta::testing
