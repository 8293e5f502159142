// Face alignment: the 112 × 112 crop the embedder expects, with the eyes, the
// nose tip and the mouth corners at fixed reference positions.
//
// alignFace tries, in order: a five-point similarity warp onto
// alignmentTemplate, an eyes-only warp onto eyeTemplate, and a padded crop of
// the face box stretched to 112 × 112; it reports which one worked as an
// AlignmentTier, whose text appears in the scan's and the enrollment's log
// lines. Everything outside the source image stays transparent black.
//
//   if (std::optional<AlignedFace> aligned = alignFace(face, frame.image)) {
//       embed(aligned->image);
//       log(text(aligned->tier));             // "5-point"
//   }
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <opencv2/core/types.hpp>

#include "platform/imaging/image.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_landmarks.h"
#include "recognition/detected_face.h"

namespace orvanta {

enum class AlignmentTier {
    fivePoint,   // "5-point"
    twoPoint,    // "2-point (eyes only)"
    paddedCrop,  // "padded crop (no alignment)"
};

std::string_view text(AlignmentTier tier);
// The tier whose text is exactly `text`; nothing for any other text.
std::optional<AlignmentTier> alignmentTierFromText(std::string_view text);

// The side of every aligned face, in pixels.
inline constexpr int alignedFaceSide = 112;

// Reference positions in pixels of the 112 × 112 output: the eye with the
// smaller x, the other eye, the nose, the mouth corner with the smaller x, the
// other mouth corner.
inline const std::vector<PixelPoint>& alignmentTemplate() {
    static const std::vector<PixelPoint> points{
        {38.2946, 51.6963}, {73.5318, 51.5014}, {56.0252, 71.7366}, {41.5493, 92.3655}, {70.7299, 92.2041}};
    return points;
}
// The first two points of alignmentTemplate.
const std::vector<PixelPoint>& eyeTemplate();

// What alignFace gives.
struct AlignedFace {
    // The face, alignedFaceSide × alignedFaceSide pixels.
    Image image;
    // How it was aligned.
    AlignmentTier tier = AlignmentTier::fivePoint;
};

// The aligned face and how it was aligned; nothing when not even the padded crop works.
std::optional<AlignedFace> alignFace(const DetectedFace& face, const Image& image);

// The five template points of the face in pixels of an image of `imageSize`:
// the eyes (pupil centroid, else eye centroid) ordered by x, the nose
// centroid, the outer-lip points with the smallest and the largest x. Nothing
// when a part is missing.
std::optional<std::vector<PixelPoint>> fivePointLandmarks(const FaceLandmarks& landmarks, cv::Size2d imageSize);
// The two eye points of fivePointLandmarks alone.
std::optional<std::vector<PixelPoint>> eyeLandmarks(const FaceLandmarks& landmarks, cv::Size2d imageSize);

// The square `side` × `side` image into which `image` is drawn through the
// similarity that fits `points` (pixels of `image`) onto `templatePoints`
// (pixels of the output); nothing when the fit or the drawing fails.
std::optional<Image> warpToTemplate(const Image& image, const std::vector<PixelPoint>& points,
                                    const std::vector<PixelPoint>& templatePoints, int side);

// `image` stretched into a `side` × `side` square.
std::optional<Image> resizeToSquare(const Image& image, int side);

// The face box grown by 20 % of its width on the left and on the right and by
// 20 % of its height at the top and at the bottom, before clipping.
PixelRect paddedCropRect(const PixelRect& faceBox);

}  // namespace orvanta

// A tier hashes like its text value.
template <>
struct std::hash<orvanta::AlignmentTier> {
    std::size_t operator()(orvanta::AlignmentTier tier) const noexcept {
        return std::hash<std::string_view>{}(orvanta::text(tier));
    }
};
