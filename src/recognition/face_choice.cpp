// Face choice for the unlock scan (tracked or largest) and for enrollment (largest).
#include "recognition/face_choice.h"

#include <cmath>
#include <limits>

namespace orvanta::FaceChoice {

namespace {

cv::Point2d centre(const cv::Rect2d& box) { return {box.x + box.width / 2, box.y + box.height / 2}; }

double pixelArea(const DetectedFace& face) { return face.boundingBox.width * face.boundingBox.height; }

// The first face of largest pixel area; a later one wins only when strictly larger.
const DetectedFace* largest(const std::vector<const DetectedFace*>& faces) {
    const DetectedFace* best = nullptr;
    for (const DetectedFace* face : faces)
        if (best == nullptr || pixelArea(*face) > pixelArea(*best)) best = face;
    return best;
}

}  // namespace

std::optional<DetectedFace> primaryFace(const std::vector<DetectedFace>& faces,
                                        const std::optional<cv::Rect2d>& previousBox) {
    std::vector<const DetectedFace*> candidates;
    for (const DetectedFace& face : faces)
        if (face.normalizedBoundingBox.width >= minimumPrimaryWidth) candidates.push_back(&face);
    if (candidates.empty()) return std::nullopt;

    if (previousBox) {
        const cv::Point2d tracked = centre(*previousBox);
        const DetectedFace* nearest = nullptr;
        double nearestDistance = std::numeric_limits<double>::infinity();
        for (const DetectedFace* face : candidates) {
            const cv::Point2d c = centre(face->normalizedBoundingBox);
            const double distance = std::hypot(c.x - tracked.x, c.y - tracked.y);
            if (nearest == nullptr || distance < nearestDistance) {
                nearest = face;
                nearestDistance = distance;
            }
        }
        if (nearestDistance < trackingDistance) return *nearest;
    }
    return *largest(candidates);
}

std::optional<DetectedFace> largestFace(const std::vector<DetectedFace>& faces) {
    std::vector<const DetectedFace*> all;
    for (const DetectedFace& face : faces) all.push_back(&face);
    if (all.empty()) return std::nullopt;
    return *largest(all);
}

}  // namespace orvanta::FaceChoice
