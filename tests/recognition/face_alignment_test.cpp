// Face alignment: the tiers and their fallbacks, landmark choice, the template
// warp and the padded crop, on synthetic images and scripted landmarks.
#include "recognition/face_alignment.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "boxed_face.h"
#include "platform/imaging/imaging.h"
#include "support/face_landmark_fixtures.h"

namespace orvanta {
namespace {

using orvanta::testing::LandmarksBuilder;

// Every pixel tells where it came from: B = x, G = y (both mod 256), R = 200.
Image coordinateImage(int width, int height) {
    // Reading B and G from any output pixel tells which source pixel it was sampled from, up to
    // the mod-256 wrap.
    cv::Mat bgra(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(x % 256), static_cast<uchar>(y % 256), 200, 255);
    return Image::fromMat(bgra);
}

using testing::faceWithBox;

// Landmarks whose five points are `points`: single-point pupils, a one-point
// nose and a two-point mouth.
LandmarksBuilder fivePoints(cv::Size2d size, const std::vector<PixelPoint>& points) {
    // Point order is left pupil, right pupil, nose and then the two mouth points, matching the
    // template's order.
    LandmarksBuilder builder(size);
    builder.region(FaceLandmarkFeature::leftPupil, {points[0]})
        .region(FaceLandmarkFeature::rightPupil, {points[1]})
        .region(FaceLandmarkFeature::nose, {points[2]})
        .region(FaceLandmarkFeature::outerLips, {points[3], points[4]});
    return builder;
}

// Landmark positions are plain arithmetic on the inputs, so only rounding-level error is allowed.
void expectNear(PixelPoint actual, PixelPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual;
}

// Each tier's text parses back to the same tier, and the tier hashes the same as its text. Parsing
// is exact: a change of case or the enumerator's own name is refused.
TEST(AlignmentTierTest, TextsParseAndHash) {
    const std::pair<AlignmentTier, const char*> tiers[] = {{AlignmentTier::fivePoint, "5-point"},
                                                          {AlignmentTier::twoPoint, "2-point (eyes only)"},
                                                          {AlignmentTier::paddedCrop, "padded crop (no alignment)"}};
    for (const auto& [tier, name] : tiers) {
        EXPECT_EQ(text(tier), name);
        EXPECT_EQ(alignmentTierFromText(name), tier);
        EXPECT_EQ(std::hash<AlignmentTier>{}(tier), std::hash<std::string_view>{}(name));
    }
    EXPECT_EQ(alignmentTierFromText("5-Point"), std::nullopt);
    EXPECT_EQ(alignmentTierFromText("fivePoint"), std::nullopt);
}

// Template positions are in the 112-pixel output square. eyeTemplate returns the same object on
// every call.
TEST(FaceAlignmentTest, TemplatesHoldTheReferencePositions) {
    ASSERT_EQ(alignmentTemplate().size(), 5u);
    expectNear(alignmentTemplate()[0], {38.2946, 51.6963});
    expectNear(alignmentTemplate()[4], {70.7299, 92.2041});
    ASSERT_EQ(eyeTemplate().size(), 2u);
    expectNear(eyeTemplate()[1], {73.5318, 51.5014});
    EXPECT_EQ(&eyeTemplate(), &eyeTemplate()) << "made once";
}

// The crop grows the box by 20% of its size on each side. Width 100 gives 20 on each side and
// height 80 gives 16, so the crop starts at (180, 134). It is then stretched to 112 × 112, and
// interpolation allows an error of one.
TEST(FaceAlignmentTest, AFaceWithoutLandmarksGetsThePaddedCrop) {
    const Image image = coordinateImage(640, 480);
    const auto aligned = alignFace(faceWithBox({200, 150, 100, 80}, {640, 480}), image);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->tier, AlignmentTier::paddedCrop);
    EXPECT_EQ(aligned->image.size(), cv::Size(112, 112));
    // The crop starts at (180, 134).
    EXPECT_NEAR(aligned->image.mat().at<cv::Vec4b>(0, 0)[0], 180, 1);
    EXPECT_NEAR(aligned->image.mat().at<cv::Vec4b>(0, 0)[1], 134, 1);
}

// Width 100 + 2 · 20 = 140 and height 80 + 2 · 16 = 112.
TEST(FaceAlignmentTest, PaddedCropRectangleOfTheExample) {
    const PixelRect grown = paddedCropRect({200, 150, 100, 80});
    EXPECT_DOUBLE_EQ(grown.x, 180);
    EXPECT_DOUBLE_EQ(grown.y, 134);
    EXPECT_DOUBLE_EQ(grown.width, 140);
    EXPECT_DOUBLE_EQ(grown.height, 112);
}

// The corner pixel (111, 111) samples near the clipped crop's last source pixel: x = 0 + 120 − 1 =
// 119 and y = 80 + 140 − 1 = 219.
TEST(FaceAlignmentTest, ABoxAtTheBorderIsClippedOnThatSideAndStretched) {
    // Box (0, 100, 100, 100) grows to (−20, 80, 140, 140) and is clipped to
    // (0, 80, 120, 140): not square, stretched to 112 × 112 all the same.
    const Image image = coordinateImage(640, 480);
    const auto aligned = alignFace(faceWithBox({0, 100, 100, 100}, {640, 480}), image);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->tier, AlignmentTier::paddedCrop);
    const cv::Mat& out = aligned->image.mat();
    EXPECT_NEAR(out.at<cv::Vec4b>(0, 0)[0], 0, 1);
    EXPECT_NEAR(out.at<cv::Vec4b>(0, 0)[1], 80, 1);
    EXPECT_NEAR(out.at<cv::Vec4b>(111, 111)[0], 119, 1.5);
    EXPECT_NEAR(out.at<cv::Vec4b>(111, 111)[1], 219, 1.5);
    EXPECT_EQ(out.at<cv::Vec4b>(56, 56)[3], 255) << "no transparent border in a crop";
}

// The grown box of the first case (672, 84, 136, 112) starts past the right edge, and the second
// grows to (−320, −320, 140, 140), so both clip to nothing. Landmarks with no regions give no tier
// either and end in the same failed crop.
TEST(FaceAlignmentTest, ABoxOutsideTheImageWithoutLandmarksGivesNothing) {
    const Image image = coordinateImage(640, 480);
    EXPECT_FALSE(alignFace(faceWithBox({700, 100, 80, 80}, {640, 480}), image));
    EXPECT_FALSE(alignFace(faceWithBox({-300, -300, 100, 100}, {640, 480}), image));
    // Unusable landmarks fall through to the same crop.
    EXPECT_FALSE(alignFace(faceWithBox({700, 100, 80, 80}, {640, 480}, std::make_shared<const FaceLandmarks>()), image));
}

// Landmarks already at the template positions in a 112-pixel image make the warp the identity, so
// every pixel must match exactly (a maximum difference of 0).
TEST(FaceAlignmentTest, WarpingAFaceAlreadyOnTheTemplateReproducesIt) {
    const Image image = coordinateImage(112, 112);
    const auto landmarks = fivePoints({112, 112}, alignmentTemplate()).share();
    const auto aligned = alignFace(faceWithBox({20, 20, 70, 80}, {112, 112}, landmarks), image);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->tier, AlignmentTier::fivePoint);
    EXPECT_EQ(cv::norm(aligned->image.mat(), image.mat(), cv::NORM_INF), 0);
}

// Each template point is moved by a known similarity transform and marked with a white dot of
// radius 6. A correct warp brings every dot back onto its template position.
TEST(FaceAlignmentTest, FivePointWarpPutsTheLandmarksOnTheTemplate) {
    // The template scaled by 3, turned by 10° and moved: the warp undoes it.
    const double angle = 10 * CV_PI / 180, scale = 3;
    const AffineTransform place{scale * std::cos(angle), scale * std::sin(angle), -scale * std::sin(angle),
                                scale * std::cos(angle), 250, 90};
    std::vector<PixelPoint> points;
    for (const PixelPoint& p : alignmentTemplate()) points.push_back(pixelPointFromCv(place.apply(toCv(p))));

    // A white dot at each landmark on black.
    cv::Mat bgra(480, 640, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    for (const PixelPoint& p : points) cv::circle(bgra, toCv(p), 6, cv::Scalar(255, 255, 255, 255), cv::FILLED);
    const auto landmarks = fivePoints({640, 480}, points).share();
    const auto aligned = alignFace(faceWithBox({250, 90, 300, 330}, {640, 480}, landmarks), Image::fromMat(bgra));
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->tier, AlignmentTier::fivePoint);
    for (const PixelPoint& p : alignmentTemplate())
        EXPECT_GT(aligned->image.mat().at<cv::Vec4b>(static_cast<int>(p.y), static_cast<int>(p.x))[0], 200) << p;
    // Row 20 lies above the eye row at about 51, away from every dot.
    EXPECT_LT(aligned->image.mat().at<cv::Vec4b>(20, 56)[0], 10) << "away from the dots it stays black";
}

// With no nose, five points cannot be formed, so only the eyes are used. Each eye is the mean of
// its region: (300 + 310) / 2 = 305. That point lands near (38, 51), close to the template's left
// eye, where B reads 305 mod 256 = 49.
TEST(FaceAlignmentTest, LandmarksWithoutANoseGiveTheEyesOnlyTier) {
    const Image image = coordinateImage(640, 480);
    const auto landmarks = LandmarksBuilder({640, 480})
                               .region(FaceLandmarkFeature::leftEye, {{300, 200}, {310, 200}})
                               .region(FaceLandmarkFeature::rightEye, {{360, 200}, {370, 200}})
                               .region(FaceLandmarkFeature::outerLips, {{310, 280}, {360, 280}})
                               .share();
    const auto aligned = alignFace(faceWithBox({280, 160, 110, 140}, {640, 480}, landmarks), image);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->tier, AlignmentTier::twoPoint);
    // The eye centres (305, 200) and (365, 200) land on the eye template.
    const cv::Vec4b atLeftEye = aligned->image.mat().at<cv::Vec4b>(51, 38);
    EXPECT_NEAR(atLeftEye[0], 305 % 256, 2);
    EXPECT_NEAR(atLeftEye[1], 200, 2);
}

// Without pupils, each eye is its region's mean and the two eyes are ordered by x, so the
// right-eye region at x ≈ 305 comes first. The nose is its mean (352, 255). The mouth corners are
// the first point of smallest x (320, 300) and the first point of largest x (380, 290), not (380,
// 310).
TEST(FaceAlignmentTest, EyesComeFromPupilsFirstAndOtherwiseFromTheEyeRegions) {
    const cv::Size2d size(640, 480);
    auto builder = LandmarksBuilder(size)
                       .region(FaceLandmarkFeature::leftEye, {{400, 200}, {410, 204}})
                       .region(FaceLandmarkFeature::rightEye, {{300, 200}, {310, 204}})
                       .region(FaceLandmarkFeature::nose, {{350, 250}, {354, 260}})
                       .region(FaceLandmarkFeature::outerLips, {{320, 300}, {330, 290}, {380, 290}, {380, 310}});
    auto fromRegions = fivePointLandmarks(builder.build(), size);
    ASSERT_TRUE(fromRegions);
    expectNear((*fromRegions)[0], {305, 202});  // ordered by x: the right eye region is on the left
    expectNear((*fromRegions)[1], {405, 202});
    expectNear((*fromRegions)[2], {352, 255});
    expectNear((*fromRegions)[3], {320, 300});
    expectNear((*fromRegions)[4], {380, 290});  // the first point of largest x

    // Once pupils are present they replace the region means, still ordered by x, so the right
    // pupil at 306 comes first.
    builder.region(FaceLandmarkFeature::leftPupil, {{403, 203}}).region(FaceLandmarkFeature::rightPupil, {{306, 201}});
    auto fromPupils = eyeLandmarks(builder.build(), size);
    ASSERT_TRUE(fromPupils);
    expectNear((*fromPupils)[0], {306, 201});
    expectNear((*fromPupils)[1], {403, 203});
}

// With equal x, the order is left eye and then right eye, regardless of y.
TEST(FaceAlignmentTest, EyesOfEqualXKeepTheLeftEyeFirst) {
    const cv::Size2d size(640, 480);
    const auto landmarks = LandmarksBuilder(size)
                               .region(FaceLandmarkFeature::leftEye, {{300, 100}})
                               .region(FaceLandmarkFeature::rightEye, {{300, 200}})
                               .build();
    const auto eyes = eyeLandmarks(landmarks, size);
    ASSERT_TRUE(eyes);
    expectNear((*eyes)[0], {300, 100});
}

// An empty mouth region blocks the five-point tier but not the eyes, and a single eye region
// blocks both.
TEST(FaceAlignmentTest, MissingPartsGiveNoFivePoints) {
    const cv::Size2d size(640, 480);
    const auto noMouth = LandmarksBuilder(size)
                             .region(FaceLandmarkFeature::leftEye, {{300, 200}})
                             .region(FaceLandmarkFeature::rightEye, {{360, 200}})
                             .region(FaceLandmarkFeature::nose, {{330, 240}})
                             .region(FaceLandmarkFeature::outerLips, {})
                             .build();
    EXPECT_FALSE(fivePointLandmarks(noMouth, size));
    EXPECT_TRUE(eyeLandmarks(noMouth, size));
    const auto oneEye = LandmarksBuilder(size).region(FaceLandmarkFeature::leftEye, {{300, 200}}).build();
    EXPECT_FALSE(eyeLandmarks(oneEye, size));
}

// A fit needs two distinct points matching the template's point count and a positive output size.
// Output pixels that map outside the source are transparent black, unlike the crop, which is
// always opaque.
TEST(FaceAlignmentTest, WarpToTemplateNeedsAFitAndASize) {
    const Image image = coordinateImage(64, 64);
    EXPECT_FALSE(warpToTemplate(image, {{10, 10}}, {{20, 20}}, 112));
    EXPECT_FALSE(warpToTemplate(image, {{10, 10}, {10, 10}}, eyeTemplate(), 112));
    EXPECT_FALSE(warpToTemplate(image, {{10, 10}, {30, 10}}, eyeTemplate(), 0));
    const auto warped = warpToTemplate(image, {{10, 10}, {50, 10}}, eyeTemplate(), 112);
    ASSERT_TRUE(warped);
    EXPECT_EQ(warped->mat().at<cv::Vec4b>(111, 111), cv::Vec4b(0, 0, 0, 0)) << "outside the image: transparent";
}

// A 140 × 60 image is stretched to the square, with no aspect-preserving padding. An empty image
// gives nothing.
TEST(FaceAlignmentTest, ResizeToSquareStretches) {
    const auto square = resizeToSquare(Image::filled(140, 60, {1, 2, 3, 255}), 112);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), cv::Size(112, 112));
    EXPECT_FALSE(resizeToSquare(Image(), 112));
}

}  // namespace
}  // namespace orvanta
