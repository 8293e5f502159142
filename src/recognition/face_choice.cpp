// Face choice for the unlock scan (tracked or largest) and for enrollment (largest).
#include "recognition/face_choice.h"

#include <cmath>
#include <limits>

namespace orvanta::FaceChoice {

namespace {

// Compared in pixel area, not normalised area, which weighs width and height differently on a
// non-square image.
double pixelArea(const DetectedFace& face) { return face.boundingBox.area(); }

// The first face of largest pixel area; a later one wins only when strictly larger.
const DetectedFace* largest(const std::vector<const DetectedFace*>& faces) {
    const DetectedFace* best = nullptr;
    for (const DetectedFace* face : faces)
        if (best == nullptr || pixelArea(*face) > pixelArea(*best)) best = face;
    return best;
}

}  // namespace

std::optional<DetectedFace> primaryFace(const std::vector<DetectedFace>& faces,
                                        const std::optional<NormalizedRect>& previousBox) {
    std::vector<const DetectedFace*> candidates;
    for (const DetectedFace& face : faces)
        if (face.normalizedBoundingBox.width >= minimumPrimaryWidth) candidates.push_back(&face);
    if (candidates.empty()) return std::nullopt;

    if (previousBox) {
        const NormalizedPoint tracked = previousBox->centre();
        const DetectedFace* nearest = nullptr;
        double nearestDistance = std::numeric_limits<double>::infinity();
        for (const DetectedFace* face : candidates) {
            const NormalizedPoint c = face->normalizedBoundingBox.centre();
            const double distance = std::hypot(c.x - tracked.x, c.y - tracked.y);
            // The strict < keeps the first of equally near faces.
            if (nearest == nullptr || distance < nearestDistance) {
                nearest = face;
                nearestDistance = distance;
            }
        }
        // Example: a tracked centre (0.5, 0.5) and a face centred at (0.7, 0.7) lie about 0.283
        // apart, under 0.3, so that face is kept; otherwise the largest candidate is taken, not
        // the nearest.
        if (nearestDistance < trackingDistance) return *nearest;
    }
    // candidates is non-empty here, so largest never returns null.
    return *largest(candidates);
}

std::optional<DetectedFace> largestFace(const std::vector<DetectedFace>& faces) {
    std::vector<const DetectedFace*> all;
    for (const DetectedFace& face : faces) all.push_back(&face);
    // Unlike primaryFace, no width filter applies; any face can be chosen.
    if (all.empty()) return std::nullopt;
    return *largest(all);
}

}  // namespace orvanta::FaceChoice
