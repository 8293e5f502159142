// Face landmark regions: normalised storage and conversion to image pixels.
#include "platform/vision/face_landmarks.h"

#include <utility>

namespace orvanta {

FaceLandmarkRegion::FaceLandmarkRegion(std::vector<cv::Point2d> normalizedPoints)
    : normalizedPoints_(std::move(normalizedPoints)) {}

FaceLandmarkRegion FaceLandmarkRegion::fromPointsInImage(const std::vector<cv::Point2d>& points,
                                                         cv::Size2d imageSize) {
    std::vector<cv::Point2d> normalized;
    normalized.reserve(points.size());
    for (const cv::Point2d& p : points) normalized.emplace_back(p.x / imageSize.width, p.y / imageSize.height);
    return FaceLandmarkRegion(std::move(normalized));
}

std::vector<cv::Point2d> FaceLandmarkRegion::pointsInImage(cv::Size2d imageSize) const {
    std::vector<cv::Point2d> points;
    points.reserve(normalizedPoints_.size());
    for (const cv::Point2d& p : normalizedPoints_) points.emplace_back(p.x * imageSize.width, p.y * imageSize.height);
    return points;
}

const FaceLandmarkRegion* FaceLandmarks::region(FaceLandmarkFeature feature) const {
    const auto& slot = regions_[static_cast<std::size_t>(feature)];
    return slot ? &*slot : nullptr;
}

void FaceLandmarks::setRegion(FaceLandmarkFeature feature, FaceLandmarkRegion region) {
    regions_[static_cast<std::size_t>(feature)] = std::move(region);
}

void FaceLandmarks::removeRegion(FaceLandmarkFeature feature) { regions_[static_cast<std::size_t>(feature)].reset(); }

}  // namespace orvanta
