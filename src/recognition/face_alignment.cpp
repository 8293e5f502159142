// Face alignment: five-point and eyes-only similarity warps onto the
// template, and the padded-crop fallback.
#include "recognition/face_alignment.h"

#include <algorithm>
#include <utility>

#include "platform/imaging/affine_transform.h"
#include "platform/imaging/imaging.h"
#include "landmarks/landmark_geometry.h"

namespace orvanta {

namespace {

// The x-ordered pair; on equal x the first eye stays first.
std::optional<std::pair<PixelPoint, PixelPoint>> orderedEyes(const FaceLandmarks& landmarks, cv::Size2d imageSize) {
    // Each eye is a pupil/eye pair resolved by eyeCentre; if either side is missing, neither eye
    // is returned.
    const auto first =
        LandmarkGeometry::eyeCentre(landmarks, FaceLandmarkFeature::leftPupil, FaceLandmarkFeature::leftEye, imageSize);
    if (!first) return std::nullopt;
    const auto second = LandmarkGeometry::eyeCentre(landmarks, FaceLandmarkFeature::rightPupil,
                                                    FaceLandmarkFeature::rightEye, imageSize);
    if (!second) return std::nullopt;
    // Orders by image x so the first template point always gets the eye further left in the
    // picture, whichever of the person's eyes that is.
    if (second->x < first->x) return std::pair{*second, *first};
    return std::pair{*first, *second};
}

// Pixels of an image `height` high (origin top-left) ↔ the same pixels counted
// from the bottom-left, as a bitmap is drawn; its own inverse.
AffineTransform flipVertically(double height) { return {1, 0, 0, -1, 0, height}; }

}  // namespace

std::string_view text(AlignmentTier tier) {
    switch (tier) {
    case AlignmentTier::fivePoint: return "5-point";
    case AlignmentTier::twoPoint: return "2-point (eyes only)";
    case AlignmentTier::paddedCrop: return "padded crop (no alignment)";
    }
    // Reached only for a value outside the three enumerators; the empty text it gives is matched
    // by no tier in alignmentTierFromText.
    return {};
}

std::optional<AlignmentTier> alignmentTierFromText(std::string_view value) {
    for (AlignmentTier tier : {AlignmentTier::fivePoint, AlignmentTier::twoPoint, AlignmentTier::paddedCrop})
        if (text(tier) == value) return tier;
    return std::nullopt;
}

const std::vector<PixelPoint>& eyeTemplate() {
    // A function-local static built once from the first two template points, so every call returns
    // the same vector.
    static const std::vector<PixelPoint> eyes(alignmentTemplate().begin(), alignmentTemplate().begin() + 2);
    return eyes;
}

std::optional<std::vector<PixelPoint>> fivePointLandmarks(const FaceLandmarks& landmarks, cv::Size2d imageSize) {
    const auto eyes = orderedEyes(landmarks, imageSize);
    if (!eyes) return std::nullopt;
    const auto nose = LandmarkGeometry::featureCentroid(landmarks, FaceLandmarkFeature::nose, imageSize);
    if (!nose) return std::nullopt;
    const FaceLandmarkRegion* lips = landmarks.region(FaceLandmarkFeature::outerLips);
    if (lips == nullptr) return std::nullopt;
    const std::vector<PixelPoint> mouth = LandmarkGeometry::pointsInPixels(*lips, imageSize);
    if (mouth.empty()) return std::nullopt;
    // The mouth corners are the outer-lip points of least and greatest x; with strict comparisons,
    // the earliest such point in region order wins a tie.
    PixelPoint left = mouth.front(), right = mouth.front();
    for (const PixelPoint& p : mouth) {
        if (p.x < left.x) left = p;
        if (p.x > right.x) right = p;
    }
    return std::vector<PixelPoint>{eyes->first, eyes->second, *nose, left, right};
}

std::optional<std::vector<PixelPoint>> eyeLandmarks(const FaceLandmarks& landmarks, cv::Size2d imageSize) {
    const auto eyes = orderedEyes(landmarks, imageSize);
    if (!eyes) return std::nullopt;
    return std::vector<PixelPoint>{eyes->first, eyes->second};
}

std::optional<Image> warpToTemplate(const Image& image, const std::vector<PixelPoint>& points,
                                    const std::vector<PixelPoint>& templatePoints, int side) {
    // The fit runs in bottom-left coordinates on both sides, as the image is
    // drawn into a bitmap; flipping both sets alike keeps it a similarity.
    const AffineTransform imageFlip = flipVertically(image.height());
    // The output flip uses the square's own side, since the output's height differs from the
    // source's.
    const AffineTransform outputFlip = flipVertically(side);
    std::vector<cv::Point2d> source, target;
    for (const PixelPoint& p : points) source.push_back(imageFlip.apply(toCv(p)));
    for (const PixelPoint& p : templatePoints) target.push_back(outputFlip.apply(toCv(p)));
    const auto fit = LandmarkGeometry::fitSimilarity(source, target);
    if (!fit) return std::nullopt;
    // Source top-left pixels go to bottom-left, through the fit, then back to the output's
    // top-left pixels, so the result maps source pixels straight to output pixels.
    const AffineTransform imageToOutput = imageFlip.followedBy(*fit).followedBy(outputFlip);
    return warpImage(image, imageToOutput, {side, side});
}

std::optional<Image> resizeToSquare(const Image& image, int side) { return resizeImage(image, {side, side}); }

PixelRect paddedCropRect(const PixelRect& faceBox) {
    // Example: a 100 × 50 box at (10, 20) grows by 20 and 10 into a 140 × 70 box at (−10, 10),
    // which may reach past the image.
    const double dx = 0.2 * faceBox.width, dy = 0.2 * faceBox.height;
    return {faceBox.x - dx, faceBox.y - dy, faceBox.width + 2 * dx, faceBox.height + 2 * dy};
}

std::optional<AlignedFace> alignFace(const DetectedFace& face, const Image& image) {
    const cv::Size2d imageSize(image.width(), image.height());
    if (face.landmarks) {
        // Five points are tried first; if points or fit are missing, the eyes-only warp is tried,
        // and a face without landmarks goes straight to the padded crop.
        if (const auto points = fivePointLandmarks(*face.landmarks, imageSize))
            if (auto aligned = warpToTemplate(image, *points, alignmentTemplate(), alignedFaceSide))
                return AlignedFace{std::move(*aligned), AlignmentTier::fivePoint};
        if (const auto points = eyeLandmarks(*face.landmarks, imageSize))
            if (auto aligned = warpToTemplate(image, *points, eyeTemplate(), alignedFaceSide))
                return AlignedFace{std::move(*aligned), AlignmentTier::twoPoint};
    }

    const PixelRect grown = paddedCropRect(face.boundingBox);
    // Clips to the image: in the example the left edge −10 becomes 0, so the crop is 130 wide when
    // the image is at least that wide.
    const double left = std::max(grown.x, 0.0), top = std::max(grown.y, 0.0);
    const double right = std::min(grown.x + grown.width, imageSize.width);
    const double bottom = std::min(grown.y + grown.height, imageSize.height);
    // A box lying wholly outside the image, or with NaN edges, leaves no positive area and ends
    // with nothing.
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    const auto crop = cropImage(image, PixelRect{left, top, right - left, bottom - top});
    if (!crop) return std::nullopt;
    auto square = resizeToSquare(*crop, alignedFaceSide);
    if (!square) return std::nullopt;
    return AlignedFace{std::move(*square), AlignmentTier::paddedCrop};
}

}  // namespace orvanta
