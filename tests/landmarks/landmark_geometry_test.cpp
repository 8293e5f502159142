// Landmark geometry: region conversion, similarity and homography fits,
// robust reweighting, projection and median, with the edge cases that matter.
#include "landmarks/landmark_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "support/face_landmark_fixtures.h"

namespace orvanta {
namespace {

using namespace LandmarkGeometry;
using orvanta::testing::LandmarksBuilder;
using orvanta::testing::regionFromPixels;

// Checks the landmark geometry helpers on small hand-built inputs: conversion of normalized
// regions to top-left pixel points, centroids, aspect ratios and eye distance, then the similarity
// and homography fits with the normalization and linear solver under them, robust reweighting and
// projection. Exact correspondences are built with mapped() from the fixed perspective homography
// over a sheared grid, so a correct fit can be held to tight tolerances. Each refusal shows as
// std::nullopt. The shared quiet NaN feeds the median, similarity and weighting cases.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Normalized regions are turned into pixels against this size, with y flipped from the bottom: a
// normalized y of 400/480 lands at pixel y 480 − 400 = 80.
const cv::Size2d imageSize{640, 480};

// The default 1e-9 suits exact arithmetic. The projection test passes 0 to demand an unchanged
// point to the last bit.
void expectNear(cv::Point2d actual, cv::Point2d expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Streams the actual point on failure so the message shows both coordinates.
void expectNear(PixelPoint actual, PixelPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual;
}

// A projective map with a visible perspective part.
const Homography perspective{{1.2, 0.1, 15, -0.05, 0.9, -7, 0.0004, -0.0003, 1}};

// Row r is shifted right by 3·r and odd columns are lowered by 5, so the points never form a plain
// rectangular lattice. grid(2, 2) gives (40, 60), (77, 65), (43, 89) and (80, 94).
std::vector<cv::Point2d> grid(int columns, int rows) {
    std::vector<cv::Point2d> points;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) points.emplace_back(40.0 + 37 * c + 3 * r, 60.0 + 29 * r + (c % 2) * 5);
    return points;
}

// Projects every point through h, giving correspondences that a correct fit must reproduce
// exactly.
std::vector<cv::Point2d> mapped(const Homography& h, const std::vector<cv::Point2d>& points) {
    std::vector<cv::Point2d> result;
    for (const cv::Point2d& p : points) result.push_back(project(h, p));
    return result;
}

// ---- median -------------------------------------------------------------------

TEST(LandmarkGeometryTest, Median) {
    // A value list and its expected median, compared with EXPECT_EQ since every expected value is
    // exact in double.
    struct Case {
        std::vector<double> values;
        double expected;
    };
    // An empty list gives 0, and an even count averages the middle pair: {4, 1, 3, 2} sorts to 1,
    // 2, 3, 4, giving (2 + 3) / 2 = 2.5.
    const Case cases[] = {{{}, 0}, {{1, 3}, 2}, {{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{7}, 7}, {{-1, -1, 5}, -1}};
    for (const Case& c : cases) EXPECT_EQ(median(c.values), c.expected);
}

TEST(LandmarkGeometryTest, MedianSortsNonNumbersLastWithoutBreaking) {
    EXPECT_EQ(median({nan, 1, 2}), 2);  // sorted: 1, 2, nan
    // With two NaNs sorted last, the middle of three is itself NaN, so the result is NaN rather
    // than 1.
    EXPECT_TRUE(std::isnan(median({nan, nan, 1})));
}

// EXPECT_EQ compares exactly, so the literal pins the constant to the last bit rather than to a
// tolerance.
TEST(LandmarkGeometryTest, BiweightScaleIsTheDoubleProduct) { EXPECT_EQ(biweightScale, 6.945980999999999); }

// ---- regions ------------------------------------------------------------------

TEST(LandmarkGeometryTest, PointsInPixelsFlipsTheNormalizedPointsToTopLeft) {
    // (100, 400) and (200, 30) pixels from the bottom-left of a 640 × 480 image.
    const FaceLandmarkRegion region({{100.0 / 640, 400.0 / 480}, {200.0 / 640, 30.0 / 480}});
    // Each point is flipped against the 480-pixel height: 480 − 400 = 80 and 480 − 30 = 450. The x
    // values only scale back by 640.
    const auto points = pointsInPixels(region, imageSize);
    ASSERT_EQ(points.size(), 2u);
    expectNear(points[0], {100, 80});
    expectNear(points[1], {200, 450});
    // A region with no points gives no pixel points rather than failing.
    EXPECT_TRUE(pointsInPixels(FaceLandmarkRegion({}), imageSize).empty());
}

TEST(LandmarkGeometryTest, CentroidIsTheMeanOrNothing) {
    // The mean of (0, 0), (10, 4) and (20, 2) is (30/3, 6/3) = (10, 2). An empty region has no
    // centroid.
    expectNear(*centroid(regionFromPixels({{0, 0}, {10, 4}, {20, 2}}, imageSize), imageSize), PixelPoint{10, 2});
    EXPECT_EQ(centroid(FaceLandmarkRegion({}), imageSize), std::nullopt);
}

TEST(LandmarkGeometryTest, AspectRatio) {
    struct Case {
        std::vector<PixelPoint> points;
        std::optional<double> expected;
    };
    // Consistent with height over width of the points' extent: the first case spans 20 wide and 5
    // high, so 5 / 20 = 0.25. A flat row gives 0, while a vertical line has no width to divide by.
    const Case cases[] = {
        {{{0, 0}, {10, 2}, {20, 5}}, 0.25},
        {{{0, 0}, {10, 2}}, std::nullopt},            // two points are not enough
        {{{5, 0}, {5, 2}, {5, 9}}, std::nullopt},     // no width
        {{{0, 3}, {8, 3}, {4, 3}}, 0.0},              // flat
    };
    for (const Case& c : cases) {
        const auto ratio = aspectRatio(regionFromPixels(c.points, imageSize), imageSize);
        ASSERT_EQ(ratio.has_value(), c.expected.has_value());
        if (ratio) {
            EXPECT_NEAR(*ratio, *c.expected, 1e-12);
        }
    }
}

TEST(LandmarkGeometryTest, InterocularDistanceTakesPupilsFirstOnEachSideOnItsOwn) {
    // Only the left side has a pupil, so the right side falls back to its eye region, whose points
    // (130, 96) and (130, 104) centre at (130, 100). The distance from (100, 100) is 30, and the
    // left eye's points are not used.
    const auto onlyLeftPupil = LandmarksBuilder(imageSize)
                                   .region(FaceLandmarkFeature::leftPupil, {{100, 100}})
                                   .region(FaceLandmarkFeature::leftEye, {{0, 0}, {10, 10}})
                                   .region(FaceLandmarkFeature::rightEye, {{130, 96}, {130, 104}})
                                   .build();
    EXPECT_NEAR(*interocularDistance(onlyLeftPupil, imageSize), 30, 1e-9);

    // With both pupils, the eyes are not consulted: (100, 100) to (103, 104) is the 3-4-5
    // triangle, so 5.
    const auto bothPupils = LandmarksBuilder(imageSize)
                                .region(FaceLandmarkFeature::leftPupil, {{100, 100}})
                                .region(FaceLandmarkFeature::rightPupil, {{103, 104}})
                                .build();
    EXPECT_NEAR(*interocularDistance(bothPupils, imageSize), 5, 1e-9);

    // A pupil region with no points counts as missing, so the eyes (10, 0) and (20, 0) give 10.
    const auto emptyPupil = LandmarksBuilder(imageSize)
                                .region(FaceLandmarkFeature::leftPupil, {})
                                .region(FaceLandmarkFeature::leftEye, {{10, 0}})
                                .region(FaceLandmarkFeature::rightEye, {{20, 0}})
                                .build();
    EXPECT_NEAR(*interocularDistance(emptyPupil, imageSize), 10, 1e-9);

    // Without anything on the right side there is no distance at all.
    const auto noRight = LandmarksBuilder(imageSize).region(FaceLandmarkFeature::leftEye, {{10, 0}}).build();
    EXPECT_EQ(interocularDistance(noRight, imageSize), std::nullopt);
}

TEST(LandmarkGeometryTest, ExtractLandmarkPointsOrdersByRegionThenIndex) {
    // Each point keeps its region and its position inside it, counted from 0.
    const auto onlyNose = LandmarksBuilder(imageSize).region(FaceLandmarkFeature::nose, {{1, 2}, {3, 4}}).build();
    const auto points = extractLandmarkPoints(onlyNose, imageSize);
    ASSERT_EQ(points.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(points[i].region, LandmarkRegion::nose);
        EXPECT_EQ(points[i].indexInRegion, i);
    }
    expectNear(points[1].point, PixelPoint{3, 4});

    // The median line is added first yet comes out last, so the order follows the regions, not the
    // order they were built in. The empty outer lips contribute nothing, leaving three points.
    const auto several = LandmarksBuilder(imageSize)
                             .region(FaceLandmarkFeature::medianLine, {{5, 5}})
                             .region(FaceLandmarkFeature::leftPupil, {{9, 9}})  // not a region: left out
                             .region(FaceLandmarkFeature::rightEye, {{1, 1}, {2, 2}})
                             .region(FaceLandmarkFeature::outerLips, {})
                             .build();
    const auto all = extractLandmarkPoints(several, imageSize);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].region, LandmarkRegion::rightEye);
    EXPECT_EQ(all[1].region, LandmarkRegion::rightEye);
    EXPECT_EQ(all[1].indexInRegion, 1);
    EXPECT_EQ(all[2].region, LandmarkRegion::medianLine);
    EXPECT_EQ(all[2].indexInRegion, 0);
}

// ---- similarity ---------------------------------------------------------------

TEST(LandmarkGeometryTest, FitSimilarityRefusesTooFewMismatchedOrCoincidentPoints) {
    // Refusals in turn: a single point, lists of different lengths, all source points coincident
    // (nothing to scale from), and a NaN coordinate.
    EXPECT_EQ(fitSimilarity({{1, 1}}, {{2, 2}}), std::nullopt);
    EXPECT_EQ(fitSimilarity({{1, 1}, {2, 2}}, {{2, 2}}), std::nullopt);
    EXPECT_EQ(fitSimilarity({{3, 3}, {3, 3}, {3, 3}}, {{0, 0}, {1, 0}, {0, 1}}), std::nullopt);
    EXPECT_EQ(fitSimilarity({{nan, 0}, {1, 1}}, {{0, 0}, {1, 0}}), std::nullopt);
}

TEST(LandmarkGeometryTest, FitSimilarityOfAPointSetOntoItselfIsTheIdentity) {
    // Mapping points onto themselves must give scale 1 and no rotation or shift, to rounding.
    const std::vector<cv::Point2d> points{{38.2946, 51.6963}, {73.5318, 51.5014}, {56.0252, 71.7366}};
    const auto t = fitSimilarity(points, points);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->a, 1, 1e-12);
    EXPECT_NEAR(t->b, 0, 1e-12);
    EXPECT_NEAR(t->tx, 0, 1e-9);
    EXPECT_NEAR(t->ty, 0, 1e-9);
}

TEST(LandmarkGeometryTest, FitSimilarityRecoversScaleRotationAndTranslation) {
    // The truth is a rotation by 30° scaled by 2, with a = 2 cos 30° and b = 2 sin 30°. So
    // hypot(a, b) recovers the scale and atan2(b, a) the angle.
    const double angle = 30 * std::numbers::pi / 180, scale = 2;
    const AffineTransform truth{scale * std::cos(angle), scale * std::sin(angle), -scale * std::sin(angle),
                                scale * std::cos(angle), 12, -5};
    const std::vector<cv::Point2d> source{{0, 0}, {10, 0}, {3, 7}, {-4, 2}};
    std::vector<cv::Point2d> target;
    for (const auto& p : source) target.push_back(truth.apply(p));
    const auto t = fitSimilarity(source, target);
    ASSERT_TRUE(t);
    EXPECT_NEAR(std::hypot(t->a, t->b), scale, 1e-12);
    EXPECT_NEAR(std::atan2(t->b, t->a), angle, 1e-12);
    EXPECT_NEAR(t->tx, 12, 1e-9);
    EXPECT_NEAR(t->ty, -5, 1e-9);
}

TEST(LandmarkGeometryTest, FitSimilarityNeverReflects) {
    // Mirrored x cannot be matched by a similarity. The fit still ties c = −b and d = a, so the
    // determinant a² + b² is never negative.
    const std::vector<cv::Point2d> source{{0, 0}, {10, 0}, {0, 5}, {7, 9}};
    std::vector<cv::Point2d> mirrored;
    for (const auto& p : source) mirrored.emplace_back(-p.x, p.y);
    const auto t = fitSimilarity(source, mirrored);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->c, -t->b);
    EXPECT_EQ(t->d, t->a);
    EXPECT_GE(t->determinant(), 0);
}

// ---- normalisation and linear systems -----------------------------------------

TEST(LandmarkGeometryTest, NormalizationTransform) {
    // No points, or all points coincident, give no normalization. For (0, 0) and (2, 0), the
    // centre is (1, 0) with each point 1 away, and the scale √2 is consistent with bringing the
    // mean distance to √2.
    EXPECT_EQ(normalizationTransform({}), std::nullopt);
    EXPECT_EQ(normalizationTransform({{4, 4}, {4, 4}, {4, 4}}), std::nullopt);
    const auto n = normalizationTransform({{0, 0}, {2, 0}});
    ASSERT_TRUE(n);
    EXPECT_NEAR(n->scale, std::sqrt(2.0), 1e-15);
    expectNear(n->centre, {1, 0});
}

TEST(LandmarkGeometryTest, SolveLinearSystemPivotsAndRefusesSingularOrMalformedSystems) {
    // The first pivot is 0: only a row swap makes this solvable.
    const auto x = solveLinearSystem({{0, 2, 1}, {1, 1, 1}, {2, 1, 3}}, {7, 6, 13});
    ASSERT_TRUE(x);
    EXPECT_NEAR((*x)[0], 1, 1e-12);
    EXPECT_NEAR((*x)[1], 2, 1e-12);
    EXPECT_NEAR((*x)[2], 3, 1e-12);

    EXPECT_EQ(solveLinearSystem({{1, 2}, {2, 4}}, {1, 2}), std::nullopt);        // singular
    EXPECT_EQ(solveLinearSystem({{1, 2}, {3, 4}}, {1, 2, 3}), std::nullopt);     // not n rows
    EXPECT_EQ(solveLinearSystem({{1, 2, 3}, {3, 4}}, {1, 2}), std::nullopt);     // ragged
    EXPECT_EQ(solveLinearSystem({{1e-13}}, {1}), std::nullopt);                   // pivot below 1e-12
    // An empty system is solvable and yields an empty solution, not a refusal.
    const auto empty = solveLinearSystem({}, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(LandmarkGeometryTest, DenormalizeUndoesBothNormalizations) {
    // Traced with the default homography: (14, 22) − (10, 20) = (4, 2), times 0.5 / 2 = (1, 0.5),
    // plus (−3, 4) gives (−2, 4.5).
    const Normalization source{0.5, {10, 20}}, target{2, {-3, 4}};
    const Homography h = denormalizeHomography(Homography{}, source, target);
    // p ↦ (s_s/s_t)·(p − c_s) + c_t
    expectNear(project(h, {14, 22}), {0.25 * 4 - 3, 0.25 * 2 + 4});
}

// ---- homographies ---------------------------------------------------------------

TEST(LandmarkGeometryTest, FitHomographyRefusesTooFewOrMismatchedInput) {
    // Refusals in turn: three points (fewer than four), five source points against four targets,
    // three weights for four points, and four coincident source points.
    const auto four = grid(2, 2);
    const auto five = grid(5, 1);
    EXPECT_EQ(fitHomography({{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}), std::nullopt);
    EXPECT_EQ(fitHomography(five, four), std::nullopt);
    EXPECT_EQ(fitHomography(four, four, std::vector<double>{1, 1, 1}), std::nullopt);
    EXPECT_EQ(fitHomography({{2, 2}, {2, 2}, {2, 2}, {2, 2}}, four), std::nullopt);
}

TEST(LandmarkGeometryTest, FitHomographyReproducesFourExactCorrespondences) {
    // Four correspondences in general position fix a homography, so each target must come back to
    // within 1e-8.
    const std::vector<cv::Point2d> source{{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    const std::vector<cv::Point2d> target{{10, 5}, {120, 12}, {95, 90}, {-4, 70}};
    const auto h = fitHomography(source, target);
    ASSERT_TRUE(h);
    for (std::size_t i = 0; i < 4; ++i) expectNear(project(*h, source[i]), target[i], 1e-8);
}

TEST(LandmarkGeometryTest, FitHomographyReproducesAnExactProjectiveMap) {
    // Twelve exact correspondences overdetermine the fit. Points outside the grid, including the
    // origin, must also match the true map.
    const auto source = grid(4, 3);
    const auto h = fitHomography(source, mapped(perspective, source));
    ASSERT_TRUE(h);
    for (const cv::Point2d& p : {cv::Point2d{0, 0}, cv::Point2d{500, 300}, cv::Point2d{123, 45}})
        expectNear(project(*h, p), project(perspective, p), 1e-7);
}

TEST(LandmarkGeometryTest, FitHomographyLeavesOutPointsWithoutPositiveWeight) {
    // Point 3 is moved by (80, −60). A weight of zero, a negative weight or NaN must drop it
    // entirely, or point 0 would no longer map exactly.
    const auto source = grid(4, 2);
    auto target = mapped(perspective, source);
    target[3] += cv::Point2d(80, -60);
    std::vector<double> weights(source.size(), 1.0);
    for (double excluded : {0.0, -1.0, nan}) {
        weights[3] = excluded;
        const auto h = fitHomography(source, target, weights);
        ASSERT_TRUE(h);
        expectNear(project(*h, source[0]), target[0], 1e-7);
    }
}

TEST(LandmarkGeometryTest, RobustHomographyIgnoresAGrossOutlier) {
    // Point 5 is displaced by (60, 45), a distance of 75, while every other pair is exact.
    const auto source = grid(4, 3);
    auto target = mapped(perspective, source);
    target[5] += cv::Point2d(60, 45);

    const auto plain = fitHomography(source, target);
    const auto robust = robustHomography(source, target);
    ASSERT_TRUE(plain && robust);
    double plainWorst = 0, robustWorst = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (i == 5) continue;
        plainWorst = std::max(plainWorst, cv::norm(project(*plain, source[i]) - target[i]));
        robustWorst = std::max(robustWorst, cv::norm(project(*robust, source[i]) - target[i]));
    }
    // The unweighted fit spreads the outlier's pull over the other points. The robust fit matches
    // them exactly and leaves the full 75 at point 5.
    EXPECT_GT(plainWorst, 1.0);
    EXPECT_LT(robustWorst, 1e-6);
    EXPECT_NEAR(cv::norm(project(*robust, source[5]) - target[5]), 75, 1e-4);
}

TEST(LandmarkGeometryTest, RobustHomographyFallsBackToEqualWeightsWithFewerThanSixPositive) {
    // Five points can never give six positive weights: every pass refits the unweighted solution.
    const std::vector<cv::Point2d> source{{0, 0}, {100, 0}, {100, 80}, {0, 80}, {50, 40}};
    const std::vector<cv::Point2d> target{{10, 5}, {120, 12}, {95, 90}, {-4, 70}, {60, 50}};
    const auto plain = fitHomography(source, target);
    const auto robust = robustHomography(source, target);
    ASSERT_TRUE(plain && robust);
    EXPECT_EQ(*robust, *plain);
}

TEST(LandmarkGeometryTest, RobustHomographyFailsOnlyWhenTheFirstFitFails) {
    // Three points make the first fit fail, and only then does the robust fit fail. Identical
    // point sets must give a map that keeps (77, 33) fixed.
    EXPECT_EQ(robustHomography(grid(3, 1), grid(3, 1)), std::nullopt);
    const auto same = grid(4, 2);
    const auto h = robustHomography(same, same);
    ASSERT_TRUE(h);
    expectNear(project(*h, {77, 33}), {77, 33}, 1e-8);
}

TEST(LandmarkGeometryTest, ProjectReturnsThePointWhereTheDenominatorVanishes) {
    // At (2, 9) the denominator is 2 − 2 = 0, so the point comes back unchanged. At (4, 1), w = 2
    // gives ((4 + 5) / 2, (1 + 7) / 2) = (4.5, 4).
    const Homography h{{1, 0, 5, 0, 1, 7, 1, 0, -2}};  // w = x − 2
    expectNear(project(h, {2, 9}), {2, 9}, 0);
    expectNear(project(h, {4, 1}), {4.5, 4}, 1e-12);
    // The default homography also leaves the point exactly as it is.
    expectNear(project(Homography{}, {3, -8}), {3, -8}, 0);
}

}  // namespace
}  // namespace orvanta
