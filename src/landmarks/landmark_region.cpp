// Landmark region names and their mapping onto face-analysis features.
#include "landmarks/landmark_region.h"

namespace orvanta {

// Each enumerator returns its own case name; landmarkRegionFromText compares against this text and
// the std::hash specialisation hashes it, so all three follow whatever this switch returns.
std::string_view text(LandmarkRegion region) {
    switch (region) {
    case LandmarkRegion::leftEye: return "leftEye";
    case LandmarkRegion::rightEye: return "rightEye";
    case LandmarkRegion::leftEyebrow: return "leftEyebrow";
    case LandmarkRegion::rightEyebrow: return "rightEyebrow";
    case LandmarkRegion::nose: return "nose";
    case LandmarkRegion::noseCrest: return "noseCrest";
    case LandmarkRegion::outerLips: return "outerLips";
    case LandmarkRegion::innerLips: return "innerLips";
    case LandmarkRegion::faceContour: return "faceContour";
    case LandmarkRegion::medianLine: return "medianLine";
    }
    // Reached only for a value outside the ten enumerators, such as one cast from an integer; it
    // yields a default-constructed view.
    return {};
}

std::optional<LandmarkRegion> landmarkRegionFromText(std::string_view value) {
    // Walks the ten regions in declared order and compares exactly, so "Nose" or " nose" finds
    // nothing; a call costs at most ten string comparisons.
    for (LandmarkRegion region : allLandmarkRegions)
        if (text(region) == value) return region;
    return std::nullopt;
}

FaceLandmarkFeature landmarkFeature(LandmarkRegion region) {
    switch (region) {
    case LandmarkRegion::leftEye: return FaceLandmarkFeature::leftEye;
    case LandmarkRegion::rightEye: return FaceLandmarkFeature::rightEye;
    case LandmarkRegion::leftEyebrow: return FaceLandmarkFeature::leftEyebrow;
    case LandmarkRegion::rightEyebrow: return FaceLandmarkFeature::rightEyebrow;
    case LandmarkRegion::nose: return FaceLandmarkFeature::nose;
    case LandmarkRegion::noseCrest: return FaceLandmarkFeature::noseCrest;
    case LandmarkRegion::outerLips: return FaceLandmarkFeature::outerLips;
    case LandmarkRegion::innerLips: return FaceLandmarkFeature::innerLips;
    case LandmarkRegion::faceContour: return FaceLandmarkFeature::faceContour;
    case LandmarkRegion::medianLine: return FaceLandmarkFeature::medianLine;
    }
    // Reached only for a value outside the ten enumerators; such a value reads the left-eye
    // feature.
    return FaceLandmarkFeature::leftEye;
}

}  // namespace orvanta
