// Face landmark regions: normalised points by feature.
#include "platform/vision/face_landmarks.h"

#include <utility>

namespace orvanta {

// Takes the points by value and moves them in, so a caller passing a temporary vector gives it up
// without a copy.
FaceLandmarkRegion::FaceLandmarkRegion(std::vector<NormalizedPoint> normalizedPoints)
    : normalizedPoints_(std::move(normalizedPoints)) {}

const FaceLandmarkRegion* FaceLandmarks::region(FaceLandmarkFeature feature) const {
    // The enum's values index the twelve slots directly; an empty optional means the face has no
    // such feature.
    const auto& slot = regions_[static_cast<std::size_t>(feature)];
    return slot ? &*slot : nullptr;
}

void FaceLandmarks::setRegion(FaceLandmarkFeature feature, FaceLandmarkRegion region) {
    regions_[static_cast<std::size_t>(feature)] = std::move(region);
}

// Resetting empties the slot, so region() returns nullptr for that feature afterwards.
void FaceLandmarks::removeRegion(FaceLandmarkFeature feature) { regions_[static_cast<std::size_t>(feature)].reset(); }

}  // namespace orvanta
