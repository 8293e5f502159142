// Flat-versus-3D analysis: schedule, medians, gates, pair rejection,
// diagnostics, and the separation of waved photos from turning heads.
#include "liveness/geometry_liveness_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "liveness/liveness_analyzer.h"
#include "synthetic_face.h"

namespace orvanta {
namespace {

using testing::Camera;
using testing::frameFrom68;
using testing::headModel68;
using testing::makeTrack;
using testing::Pose;
using testing::projectPoints;
using testing::randomTrack;
using testing::TrackSpec;

// The configuration the analyzer itself runs with, so these tests check its real gates; tests that
// move a gate copy it and change one field.
const GeometryLivenessConfig standard = LivenessAnalyzer::geometryConfig();

// Converts degrees to radians as a float, the unit in which frames carry their yaw.
float yawOf(double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180.0); }

// A noiseless head frame at the given yaw (degrees) and sideways shift (mm).
LivenessFrame headFrame(double yawDegrees, double shiftMm = 0, bool reliable = true) {
    Pose pose;
    pose.yawDegrees = yawDegrees;
    pose.shiftMm = {shiftMm, 0};
    // The frame's yaw is the pose's own yaw, so the yaw gate sees the exact turn; reliable = false
    // marks the landmarks as unreliable, which the rejection test uses.
    return frameFrom68(projectPoints(headModel68(), pose, Camera{}), Date{}, yawOf(yawDegrees), reliable);
}

// Builds a landmark from its position, its region and its index within that region.
LandmarkPoint point(double x, double y, LandmarkRegion region, int index) { return {{x, y}, region, index}; }

// Five frames give the four neighbour pairs (kind 1), the three pairs two frames apart (kind 2)
// and the first-to-last pair (kind 3), listed in that order.
TEST(PairScheduleTest, FiveFramesGiveNeighboursHalfWindowAndEndPairs) {
    const std::vector<FramePair> expected = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1},
                                             {0, 2, 2}, {1, 3, 2}, {2, 4, 2}, {0, 4, 3}};
    EXPECT_EQ(GeometryLivenessResult::pairSchedule(5), expected);
}

TEST(PairScheduleTest, SmallWindows) {
    EXPECT_TRUE(GeometryLivenessResult::pairSchedule(0).empty());
    EXPECT_TRUE(GeometryLivenessResult::pairSchedule(1).empty());
    // With two frames the neighbour pair is also the first-to-last pair, and it appears once; four
    // frames give no pairs of kind 2.
    EXPECT_EQ(GeometryLivenessResult::pairSchedule(2), (std::vector<FramePair>{{0, 1, 1}}));
    EXPECT_EQ(GeometryLivenessResult::pairSchedule(4),
              (std::vector<FramePair>{{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {0, 3, 3}}));
    // 30 frames: 29 neighbours, 15 half-window pairs, one end pair.
    EXPECT_EQ(GeometryLivenessResult::pairSchedule(30).size(), 45u);
}

// Weights {3, 1, 1} put three of five units on 1, so the median is 1 whatever order the values
// come in. All-zero weights fall back to the plain median: 2 for three values and 2.5 (the mean of
// the middle two) for four. Equal weights over four values give the lower middle value, 2.0, not
// 2.5. Empty input or lengths that differ give nullopt.
TEST(WeightedMedianTest, Cases) {
    EXPECT_EQ(GeometryLivenessResult::weightedMedian({1, 2, 3}, {3, 1, 1}), 1.0);
    EXPECT_EQ(GeometryLivenessResult::weightedMedian({3, 2, 1}, {1, 1, 3}), 1.0);
    EXPECT_EQ(GeometryLivenessResult::weightedMedian({1, 2, 3}, {0, 0, 0}), 2.0);
    EXPECT_EQ(GeometryLivenessResult::weightedMedian({1, 2, 3, 4}, {0, 0, 0, 0}), 2.5);
    EXPECT_EQ(GeometryLivenessResult::weightedMedian({1, 2, 3, 4}, {1, 1, 1, 1}), 2.0);
    EXPECT_FALSE(GeometryLivenessResult::weightedMedian({}, {}).has_value());
    EXPECT_FALSE(GeometryLivenessResult::weightedMedian({1, 2}, {1}).has_value());
}

TEST(YawRangeTest, NeedsMoreThanTwoYaws) {
    std::vector<LivenessFrame> frames(3);
    frames[0].yaw = yawOf(-5);
    frames[2].yaw = yawOf(7);
    // Only two of the three frames carry a yaw, which is too few for a range.
    EXPECT_FALSE(GeometryLivenessResult::yawRangeDegrees(frames).has_value());
    frames[1].yaw = yawOf(1);
    ASSERT_TRUE(GeometryLivenessResult::yawRangeDegrees(frames).has_value());
    // With three yaws the range is the largest minus the smallest: 7 - (-5) = 12 degrees.
    EXPECT_NEAR(*GeometryLivenessResult::yawRangeDegrees(frames), 12.0, 1e-5);
}

TEST(GeometryAnalysisTest, NoFramesGiveTheEmptyResult) {
    // No frames give exactly empty(), with no fields half filled.
    EXPECT_EQ(GeometryLivenessResult::analyze({}, standard), GeometryLivenessResult::empty());
}

TEST(GeometryAnalysisTest, TwoFramesFillOnlyTheNewestFacesCountAndRatios) {
    // Two frames produce no pair measurements, only the newest frame's landmark count and ratios,
    // and no yaw range, which needs three yaws.
    const auto result = GeometryLivenessResult::analyze({headFrame(-10), headFrame(10)}, standard);
    EXPECT_EQ(result.planarResidualScore, 0.0f);
    EXPECT_EQ(result.planarConfidence, 0.0f);
    EXPECT_EQ(result.pairsAnalyzed, 0);
    EXPECT_EQ(result.rejectedPairCount, 0);
    EXPECT_FALSE(result.excessRatio.has_value());
    EXPECT_FALSE(result.medianFitResidual.has_value());
    EXPECT_EQ(result.validLandmarkCount, 78);  // the 68 points by region, the median line repeating ten
    EXPECT_TRUE(result.diagnosticRatios.contains("interocular"));
    EXPECT_TRUE(result.diagnosticRatios.contains("eye / nose-mouth"));
    EXPECT_FALSE(result.diagnosticRatios.contains("yaw range (deg)"));
}

TEST(GeometryAnalysisTest, TurnBelowTwelveDegreesMeasuresPairsButScoresNothing) {
    // Three frames give the pairs (0,1), (1,2) and (0,2), and all three are measured. The range of
    // 5 - (-5) = 10 degrees keeps the gate closed, so score and confidence stay 0 even though the
    // head is plainly 3-D.
    const auto result = GeometryLivenessResult::analyze({headFrame(-5), headFrame(0), headFrame(5)}, standard);
    EXPECT_EQ(result.pairsAnalyzed, 3);
    EXPECT_TRUE(result.excessRatio.has_value());
    EXPECT_GT(*result.excessRatio, 2.0);  // the head is 3-D, but the turn is too small to count
    EXPECT_NEAR(result.diagnosticRatios.at("yaw range (deg)"), 10.0, 1e-4);
    EXPECT_EQ(result.planarResidualScore, 0.0f);
    EXPECT_EQ(result.planarConfidence, 0.0f);
}

TEST(GeometryAnalysisTest, YawInOnlyTwoFramesKeepsTheGateClosed) {
    std::vector<LivenessFrame> frames = {headFrame(-15), headFrame(0), headFrame(15)};
    // Clearing the middle yaw leaves two yaws, so no range is computed and the gate stays closed.
    frames[1].yaw.reset();
    const auto result = GeometryLivenessResult::analyze(frames, standard);
    EXPECT_EQ(result.pairsAnalyzed, 3);
    EXPECT_FALSE(result.diagnosticRatios.contains("yaw range (deg)"));
    EXPECT_EQ(result.planarResidualScore, 0.0f);

    // The gate opens without a yaw range only when no range is asked for.
    GeometryLivenessConfig noGate = standard;
    noGate.minYawRangeDegrees = 0;
    EXPECT_GT(GeometryLivenessResult::analyze(frames, noGate).planarResidualScore, 0.25f);
}

// Four frames give four pairs, all accepted. The confidence is (0.5 + 0.5 * c) times the pair
// count over 6, where c = (coherence - 0.35) / 0.65, capped at 1.
TEST(GeometryAnalysisTest, TurningHeadScoresOverASufficientTurn) {
    const auto result = GeometryLivenessResult::analyze({headFrame(-12), headFrame(-4), headFrame(4), headFrame(12)},
                                                        standard);
    EXPECT_EQ(result.pairsAnalyzed, 4);
    EXPECT_GT(*result.coherence, 0.6);
    EXPECT_GT(result.planarResidualScore, 0.5f);
    EXPECT_FLOAT_EQ(result.planarConfidence,
                    (0.5f + 0.5f * static_cast<float>(std::min(1.0, (*result.coherence - 0.35) / 0.65))) *
                        static_cast<float>(4.0 / 6.0));
}

TEST(GeometryAnalysisTest, ScoreAndConfidenceFollowCoherenceExcessAndPairCount) {
    const std::vector<LivenessFrame> frames = {headFrame(-12), headFrame(-4), headFrame(4), headFrame(12)};
    const auto measured = GeometryLivenessResult::analyze(frames, standard);
    ASSERT_TRUE(measured.coherence.has_value());
    // A coherence below 1 keeps coherenceBase = 2 * coherence - 1 below 1, so the ramp's width 1 -
    // coherenceBase is not zero.
    ASSERT_LT(*measured.coherence, 1.0);
    // Bases chosen so that both terms land inside their ramps: c = 0.5, e = 0.25.
    GeometryLivenessConfig config = standard;
    // With base = 2 * coherence - 1, (coherence - base) / (1 - base) = (1 - coherence) / (2 - 2 *
    // coherence) = 0.5. The excess ramp is 2 wide with the measured ratio 0.5 above its low end,
    // so e = 0.25. That gives a score of (0.35 + 0.325) * 0.25 and a confidence of 0.75 * 4 / 6 =
    // 0.5.
    config.coherenceBase = 2 * *measured.coherence - 1;
    config.excessLow = *measured.excessRatio - 0.5;
    config.excessHigh = *measured.excessRatio + 1.5;
    const auto result = GeometryLivenessResult::analyze(frames, config);
    EXPECT_EQ(result.pairsAnalyzed, 4);
    const float c = static_cast<float>((*result.coherence - config.coherenceBase) / (1 - config.coherenceBase));
    const float e = static_cast<float>((*result.excessRatio - config.excessLow) / (config.excessHigh - config.excessLow));
    EXPECT_NEAR(c, 0.5f, 1e-6);
    EXPECT_NEAR(e, 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(result.planarResidualScore, (0.35f + 0.65f * c) * e);
    EXPECT_FLOAT_EQ(result.planarConfidence, (0.5f + 0.5f * c) * (4.0f / 6.0f));

    // Ramps of 0.01 or less are taken as 0.01 wide.
    config.excessLow = *measured.excessRatio - 0.002;
    // The ramp is 0.005 wide and is taken as 0.01, so the measured ratio, 0.002 above the low end,
    // gives e = 0.002 / 0.01 = 0.2.
    config.excessHigh = config.excessLow + 0.005;
    EXPECT_FLOAT_EQ(GeometryLivenessResult::analyze(frames, config).planarResidualScore, (0.35f + 0.65f * c) * 0.2f);
}

TEST(GeometryAnalysisTest, YawGateOpensAtTheMinimumRange) {
    // Ranges of 12.5 and 11.5 degrees fall on either side of the standard minimum; only the wider
    // one scores.
    const std::vector<LivenessFrame> wide = {headFrame(-6), headFrame(0), headFrame(6.5)};
    const std::vector<LivenessFrame> narrow = {headFrame(-6), headFrame(0), headFrame(5.5)};
    EXPECT_GT(GeometryLivenessResult::analyze(wide, standard).planarResidualScore, 0.0f);
    EXPECT_EQ(GeometryLivenessResult::analyze(narrow, standard).planarResidualScore, 0.0f);

    // A range exactly at the minimum opens the gate.
    GeometryLivenessConfig exact = standard;
    // Setting the minimum to exactly the measured 11.5 degrees opens the gate, so a range equal to
    // the minimum passes.
    exact.minYawRangeDegrees = *GeometryLivenessResult::yawRangeDegrees(narrow);
    EXPECT_GT(GeometryLivenessResult::analyze(narrow, exact).planarResidualScore, 0.0f);
}

TEST(GeometryAnalysisTest, PairsMovingLessThanTheMinimumAreDropped) {
    // Each neighbour pair moves 0.0079 interocular distances per fit point, the end pair twice that.
    const LivenessFrame first = headFrame(0);
    const double step = 0.0079 * *first.interocularDistance;
    // Three copies of one frame, shifted by 0, 1 and 2 steps, so that only the pair motion varies.
    std::vector<LivenessFrame> frames = {first, first, first};
    for (std::size_t i = 1; i < frames.size(); ++i) {
        for (LandmarkPoint& p : frames[i].landmarks) p.point.x += step * static_cast<double>(i);
    }
    const auto result = GeometryLivenessResult::analyze(frames, standard);
    // The two neighbour pairs move 0.0079 and are dropped; the end pair moves 0.0158 and is kept.
    // Dropped pairs are not counted as rejected.
    EXPECT_EQ(result.pairsAnalyzed, 1);
    EXPECT_EQ(result.rejectedPairCount, 0);
    EXPECT_NEAR(*result.motionMagnitude, 0.0158, 1e-9);
}

TEST(GeometryAnalysisTest, UnreliableLandmarksRejectThePair) {
    // Only the first frame is unreliable, so only the pairs that include it are rejected, and they
    // are counted, unlike pairs dropped for too little motion.
    std::vector<LivenessFrame> frames = {headFrame(-15, 0, false), headFrame(0), headFrame(15)};
    const auto result = GeometryLivenessResult::analyze(frames, standard);
    EXPECT_EQ(result.rejectedPairCount, 2);  // (0,1) and the end pair (0,2)
    EXPECT_EQ(result.pairsAnalyzed, 1);
    // One accepted pair fills the medians but gives no score.
    EXPECT_TRUE(result.medianFitResidual.has_value());
    EXPECT_TRUE(result.medianProbeResidual.has_value());
    EXPECT_TRUE(result.motionMagnitude.has_value());
    EXPECT_EQ(result.planarResidualScore, 0.0f);
    EXPECT_EQ(result.planarConfidence, 0.0f);
}

TEST(GeometryAnalysisTest, MissingInterocularDistanceInTheLaterFrameRejectsThePair) {
    LivenessFrame later = headFrame(10);
    // The later frame's interocular distance is the unit for the pair's measures; a value of 0 or
    // none at all rejects the pair.
    later.interocularDistance = 0;
    EXPECT_FALSE(GeometryLivenessResult::analyzePair(headFrame(0), later).has_value());
    later.interocularDistance.reset();
    EXPECT_FALSE(GeometryLivenessResult::analyzePair(headFrame(0), later).has_value());
}

TEST(GeometryAnalysisTest, StillFramesAreCountedNowhere) {
    // Identical frames have no motion, so every pair is dropped uncounted and no median is filled.
    const auto result = GeometryLivenessResult::analyze({headFrame(3), headFrame(3), headFrame(3)}, standard);
    EXPECT_EQ(result.pairsAnalyzed, 0);
    EXPECT_EQ(result.rejectedPairCount, 0);
    EXPECT_FALSE(result.medianFitResidual.has_value());
    EXPECT_FALSE(result.excessRatio.has_value());
}

TEST(GeometryAnalysisTest, RegionsWithDifferentCountsAreLeftOut) {
    std::vector<LandmarkPoint> a, b;
    for (int k = 0; k < 8; ++k) a.push_back(point(k, 0, LandmarkRegion::leftEyebrow, k));
    for (int k = 0; k < 6; ++k) b.push_back(point(k, 1, LandmarkRegion::leftEyebrow, k));
    for (int k = 0; k < 3; ++k) {
        a.push_back(point(k, 5, LandmarkRegion::nose, 2 - k));  // out of index order on purpose
        b.push_back(point(k, 6, LandmarkRegion::nose, k));
    }
    // The eyebrow has 8 points in one frame and 6 in the other, so it is left out; the nose has 3
    // in each and is kept.
    const auto matched = GeometryLivenessResult::matchedRegionPoints(a, b);
    ASSERT_EQ(matched.size(), 1u);
    const MatchedPoints& nose = matched.at(LandmarkRegion::nose);
    EXPECT_EQ(nose.a, (std::vector<cv::Point2d>{{2, 5}, {1, 5}, {0, 5}}));  // sorted by index in region
    EXPECT_EQ(nose.b, (std::vector<cv::Point2d>{{0, 6}, {1, 6}, {2, 6}}));

    // With the eyebrow left out, a pair keeps too few fit points and is rejected.
    LivenessFrame earlier, later;
    earlier.landmarks = a;
    later.landmarks = b;
    earlier.hasReliableLandmarks = later.hasReliableLandmarks = true;
    later.interocularDistance = 10;
    // Without the eyebrow only the nose is left, which is not a fit region, so the pair has no fit
    // points and is rejected.
    EXPECT_FALSE(GeometryLivenessResult::analyzePair(earlier, later).has_value());
}

TEST(GeometryAnalysisTest, RegionPointsConcatenateInRegionOrder) {
    std::vector<LandmarkPoint> a = {point(9, 9, LandmarkRegion::outerLips, 0), point(1, 1, LandmarkRegion::leftEye, 0),
                                    point(2, 2, LandmarkRegion::nose, 0)};
    const auto matched = GeometryLivenessResult::matchedRegionPoints(a, a);
    // fitRegions come out in region order, so the left eye precedes the outer lips whatever the
    // input order; the nose is not a fit region and is left out.
    const MatchedPoints fit = GeometryLivenessResult::regionPoints(matched, GeometryLivenessResult::fitRegions);
    EXPECT_EQ(fit.a, (std::vector<cv::Point2d>{{1, 1}, {9, 9}}));
}

TEST(GeometryAnalysisTest, PairMeasureOfAPureShiftIsZeroResidualWithMotion) {
    // The whole face moves 40 px to the right: a homography explains every point.
    LivenessFrame earlier = headFrame(0);
    LivenessFrame later = earlier;
    for (LandmarkPoint& p : later.landmarks) p.point.x += 40;
    // Every point moves the same way, so both residuals are 0, the excess is 0 over the 0.002
    // floor, and the motion is 40 pixels in interocular distances.
    const auto m = GeometryLivenessResult::analyzePair(earlier, later);
    ASSERT_TRUE(m.has_value());
    EXPECT_NEAR(m->fitResidual, 0.0, 1e-9);
    EXPECT_NEAR(m->probeResidual, 0.0, 1e-9);
    EXPECT_NEAR(m->excessRatio, 0.0, 1e-6);
    EXPECT_NEAR(m->motion, 40.0 / *later.interocularDistance, 1e-12);
}

// Two frames whose fit landmarks (eyes, brows, lips) stay put, so the
// homography is the identity, and whose probe landmarks (nose) move by the
// given pixel offsets. The later frame's interocular distance is 10 pixels.
std::pair<LivenessFrame, LivenessFrame> probeShift(const std::vector<cv::Point2d>& noseOffsets) {
    LivenessFrame earlier;
    earlier.hasReliableLandmarks = true;
    // Fifteen fixed fit points: 4 left eye, 4 right eye, 3 left eyebrow and 4 outer lips.
    const std::pair<LandmarkRegion, std::vector<cv::Point2d>> fit[] = {
        {LandmarkRegion::leftEye, {{0, 0}, {4, -1}, {8, 0}, {4, 1}}},
        {LandmarkRegion::rightEye, {{20, 0}, {24, -1}, {28, 0}, {24, 1}}},
        {LandmarkRegion::leftEyebrow, {{-1, -6}, {4, -8}, {9, -6}}},
        {LandmarkRegion::outerLips, {{6, 30}, {14, 27}, {22, 30}, {14, 33}}},
    };
    for (const auto& [region, points] : fit) {
        for (std::size_t k = 0; k < points.size(); ++k) earlier.landmarks.push_back(point(points[k].x, points[k].y, region, static_cast<int>(k)));
    }
    LivenessFrame later = earlier;
    // With an interocular distance of 10, one pixel of offset is 0.1 interocular distances.
    later.interocularDistance = 10;
    for (std::size_t k = 0; k < noseOffsets.size(); ++k) {
        // Nose points sit 4 pixels apart along y = 15, starting at x = 10.
        const cv::Point2d at(10 + 4.0 * static_cast<double>(k), 15);
        earlier.landmarks.push_back(point(at.x, at.y, LandmarkRegion::nose, static_cast<int>(k)));
        later.landmarks.push_back(point(at.x + noseOffsets[k].x, at.y + noseOffsets[k].y, LandmarkRegion::nose, static_cast<int>(k)));
    }
    return {earlier, later};
}

TEST(PairMeasureTest, ProbeResidualCoherenceAndExcessOverTheFitFloor) {
    struct Case {
        const char* name;
        std::vector<cv::Point2d> noseOffsets;  // pixels
        double probeResidual;                  // median length, in interocular distances
        double coherence;
    };
    // Offsets of (1, 0) and (1, 0) give lengths of 0.1 and a mean vector as long as the mean
    // length, so coherence is 1. Opposite offsets cancel to a zero mean vector, so coherence is 0.
    // A mean length of 0 also gives coherence 0. With the floor of 0.002, an excess of 0.1 gives
    // 50.
    const Case cases[] = {
        {"all the same way", {{1, 0}, {1, 0}}, 0.1, 1.0},
        {"opposite ways", {{1, 0}, {-1, 0}}, 0.1, 0.0},
        // Mean vector (0.2/3, 0.1), mean length 0.5/3.
        {"partly aligned", {{0, 3}, {1, 0}, {1, 0}}, 0.1, std::hypot(0.2 / 3, 0.1) / (0.5 / 3)},
        {"no residual at all", {{0, 0}, {0, 0}}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto [earlier, later] = probeShift(c.noseOffsets);
        const auto m = GeometryLivenessResult::analyzePair(earlier, later);
        ASSERT_TRUE(m.has_value()) << c.name;
        EXPECT_NEAR(m->fitResidual, 0.0, 1e-9) << c.name;
        EXPECT_NEAR(m->probeResidual, c.probeResidual, 1e-9) << c.name;
        EXPECT_NEAR(m->coherence, c.coherence, 1e-9) << c.name;
        // A fit residual under 0.002 interocular distances counts as 0.002.
        EXPECT_NEAR(m->excessRatio, c.probeResidual / 0.002, 1e-5) << c.name;
        EXPECT_NEAR(m->motion, 0.0, 1e-12) << c.name;
    }
}

TEST(PairMeasureTest, NeedsSixFitPointsAndTwoProbePoints) {
    // Keeps every nose point and the first fitPoints non-nose landmarks in landmark order, in both
    // frames.
    auto keep = [](std::pair<LivenessFrame, LivenessFrame> frames, std::size_t fitPoints) {
        for (LivenessFrame* f : {&frames.first, &frames.second}) {
            std::size_t kept = 0;
            std::erase_if(f->landmarks, [&](const LandmarkPoint& p) {
                if (p.region == LandmarkRegion::nose) return false;
                return kept++ >= fitPoints;
            });
        }
        return frames;
    };
    // Six fit points: the four of the left eye and two of the right.
    const auto six = keep(probeShift({{1, 0}, {1, 0}}), 6);
    EXPECT_TRUE(GeometryLivenessResult::analyzePair(six.first, six.second).has_value());
    const auto five = keep(probeShift({{1, 0}, {1, 0}}), 5);
    EXPECT_FALSE(GeometryLivenessResult::analyzePair(five.first, five.second).has_value());
    const auto oneProbe = probeShift({{1, 0}});
    EXPECT_FALSE(GeometryLivenessResult::analyzePair(oneProbe.first, oneProbe.second).has_value());
}

TEST(PairMeasureTest, FitResidualFallsBackToAllFitPointsWithoutTwoEyePoints) {
    auto [earlier, later] = probeShift({{1, 0}, {1, 0}});
    // Keep one eye point only, and bend the later frame's fit points in a way no homography follows.
    auto isEye = [](const LandmarkPoint& p) { return p.region == LandmarkRegion::leftEye || p.region == LandmarkRegion::rightEye; };
    for (LivenessFrame* f : {&earlier, &later}) {
        std::erase_if(f->landmarks, [&](const LandmarkPoint& p) { return isEye(p) && !(p.region == LandmarkRegion::leftEye && p.indexInRegion == 0); });
    }
    // A fixed up-and-down pattern on the later frame's fit points, so that no homography fits them
    // exactly.
    const double bend[] = {0.0, 0.6, -0.4, 0.9, -0.7, 0.3, -0.5, 0.8, -0.2};
    std::size_t b = 0;
    for (LandmarkPoint& p : later.landmarks) {
        if (p.region != LandmarkRegion::nose) p.point.y += bend[b++ % std::size(bend)];
    }

    const auto m = GeometryLivenessResult::analyzePair(earlier, later);
    ASSERT_TRUE(m.has_value());
    const auto matched = GeometryLivenessResult::matchedRegionPoints(earlier.landmarks, later.landmarks);
    const MatchedPoints fit = GeometryLivenessResult::regionPoints(matched, GeometryLivenessResult::fitRegions);
    ASSERT_EQ(fit.a.size(), 8u);
    const auto h = LandmarkGeometry::robustHomography(fit.a, fit.b);
    ASSERT_TRUE(h.has_value());
    // The 10 passed is the later frame's interocular distance; the expected residual is the median
    // of the homography's reprojection errors over all 8 fit points.
    const double expected = LandmarkGeometry::median(GeometryLivenessResult::reprojectionErrors(fit.a, fit.b, *h, 10));
    // A residual above the 0.002 floor makes the excess exactly probe over fit, with no floor
    // applied.
    EXPECT_GT(expected, 0.002);
    EXPECT_DOUBLE_EQ(m->fitResidual, expected);
    EXPECT_DOUBLE_EQ(m->excessRatio, m->probeResidual / expected);
}

TEST(GeometryAnalysisTest, NoiselessPhotoReadsFlat) {
    std::mt19937 rng(3);
    TrackSpec spec;
    spec.flat = true;
    spec.yawAmplitude = 25;
    spec.landmarkNoise = 0;
    spec.yawNoise = 0;
    const auto frames = makeTrack(spec, rng);
    // The first 30 frames of a flat track turning over 25 degrees without noise give many pairs;
    // the nose follows the same homography as the rest, so the excess stays below 1 and the score
    // is 0.
    const std::vector<LivenessFrame> window(frames.begin(), frames.begin() + 30);
    const auto result = GeometryLivenessResult::analyze(window, standard);
    EXPECT_GT(result.pairsAnalyzed, 6);
    EXPECT_LT(*result.excessRatio, 1.0);
    EXPECT_EQ(result.planarResidualScore, 0.0f);
}

TEST(DiagnosticsTest, RatiosOfAHandMadeFace) {
    LivenessFrame f;
    f.interocularDistance = 9;
    f.landmarks = {point(0, 0, LandmarkRegion::leftEye, 0),    point(2, 0, LandmarkRegion::leftEye, 1),
                   point(9, 0, LandmarkRegion::rightEye, 0),   point(11, 0, LandmarkRegion::rightEye, 1),
                   point(5, 4, LandmarkRegion::nose, 0),       point(5, 6, LandmarkRegion::nose, 1),
                   point(2, 10, LandmarkRegion::outerLips, 0), point(8, 10, LandmarkRegion::outerLips, 1),
                   point(5, 12, LandmarkRegion::outerLips, 2)};
    const std::vector<LandmarkPoint> face = f.landmarks;
    const auto r = GeometryLivenessResult::diagnostics(&f);
    // The face is 11 wide (x 0..11) and 12 high (y 0..12). The eye centres (1, 0) and (10, 0) meet
    // at (5.5, 0), which lies hypot(0.5, 5) from the nose centre. The mouth is 8 - 2 = 6 wide.
    const double noseMouth = 17.0 / 3.0;  // mouth centre (5, 32/3), nose centre (5, 5)
    EXPECT_EQ(r.size(), 6u);
    EXPECT_DOUBLE_EQ(r.at("interocular"), 9.0);
    EXPECT_DOUBLE_EQ(r.at("eye / faceW"), 9.0 / 11.0);
    EXPECT_DOUBLE_EQ(r.at("nose-eye / faceH"), std::hypot(0.5, 5.0) / 12.0);
    EXPECT_DOUBLE_EQ(r.at("nose-mouth / faceH"), noseMouth / 12.0);
    EXPECT_DOUBLE_EQ(r.at("mouthW / faceW"), 6.0 / 11.0);
    EXPECT_DOUBLE_EQ(r.at("eye / nose-mouth"), 9.0 / noseMouth);

    // Without lips: no mouth ratios; without a nose: only the eye ratios.
    f.landmarks.resize(6);
    EXPECT_EQ(GeometryLivenessResult::diagnostics(&f).size(), 3u);
    f.landmarks.resize(4);
    EXPECT_EQ(GeometryLivenessResult::diagnostics(&f).size(), 2u);
    // An interocular distance of 0 still gives the eye-to-mouth ratio, and only that.
    f.landmarks = face;
    f.interocularDistance = 0;
    const auto zero = GeometryLivenessResult::diagnostics(&f);
    EXPECT_EQ(zero.size(), 4u);
    EXPECT_FALSE(zero.contains("interocular"));
    EXPECT_FALSE(zero.contains("eye / faceW"));
    // The eye-to-mouth ratio is 0 / (17/3), which is 0; the other three are the nose and mouth
    // ratios, which need no interocular distance.
    EXPECT_EQ(zero.at("eye / nose-mouth"), 0.0);
    f.landmarks.resize(4);
    // No interocular distance: nothing that needs it.
    f.interocularDistance.reset();
    // With only the eyes left and no interocular distance nothing can be computed; a null frame
    // also gives an empty map.
    EXPECT_TRUE(GeometryLivenessResult::diagnostics(&f).empty());
    EXPECT_TRUE(GeometryLivenessResult::diagnostics(nullptr).empty());
}

}  // namespace
}  // namespace orvanta
