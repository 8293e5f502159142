// The iBUG 68-point layout mapped onto the named landmark features.
#include "platform/linux/vision/face_landmark_layout.h"

#include <numeric>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

// Inclusive at both ends: range(42, 47) yields the six indices 42 to 47.
std::vector<int> range(int first, int last) {
    std::vector<int> indices(static_cast<std::size_t>(last - first + 1));
    std::iota(indices.begin(), indices.end(), first);
    return indices;
}

}  // namespace

FaceLandmarks landmarksFromIbug68(const Ibug68Points& points, cv::Size2d imageSize) {
    auto point = [&](int index) { return points[static_cast<std::size_t>(index)]; };
    // Each point is normalised separately, in the order its indices are listed, so a region keeps
    // that order.
    auto region = [&](const std::vector<int>& indices) {
        std::vector<NormalizedPoint> regionPoints;
        for (int index : indices) regionPoints.push_back(toNormalized(point(index), imageSize));
        return FaceLandmarkRegion(std::move(regionPoints));
    };
    // Sums pixel coordinates over the inclusive range, averages them, then normalises once; for 42
    // to 47 the count is 6.
    auto centroid = [&](int first, int last) {
        const auto count = static_cast<double>(last - first + 1);
        double sumX = 0, sumY = 0;
        for (int index = first; index <= last; ++index) {
            sumX += point(index).x;
            sumY += point(index).y;
        }
        return FaceLandmarkRegion({toNormalized(PixelPoint{sumX / count, sumY / count}, imageSize)});
    };

    // Contiguous features use range(), while medianLine's indices are listed one by one because
    // they jump between features.
    const std::pair<FaceLandmarkFeature, std::vector<int>> layout[] = {
        {FaceLandmarkFeature::leftEye, range(42, 47)},
        {FaceLandmarkFeature::rightEye, range(36, 41)},
        {FaceLandmarkFeature::leftEyebrow, range(22, 26)},
        {FaceLandmarkFeature::rightEyebrow, range(17, 21)},
        {FaceLandmarkFeature::nose, range(31, 35)},
        {FaceLandmarkFeature::noseCrest, range(27, 30)},
        {FaceLandmarkFeature::outerLips, range(48, 59)},
        {FaceLandmarkFeature::innerLips, range(60, 67)},
        {FaceLandmarkFeature::faceContour, range(0, 16)},
        {FaceLandmarkFeature::medianLine, {27, 28, 29, 30, 33, 51, 62, 66, 57, 8}},
    };
    FaceLandmarks landmarks;
    // Each feature in the table gets its own region before the two single-point pupil regions,
    // which reuse the same eye indices as leftEye and rightEye.
    for (const auto& [feature, indices] : layout) landmarks.setRegion(feature, region(indices));
    landmarks.setRegion(FaceLandmarkFeature::leftPupil, centroid(42, 47));
    landmarks.setRegion(FaceLandmarkFeature::rightPupil, centroid(36, 41));
    return landmarks;
}

}  // namespace orvanta
