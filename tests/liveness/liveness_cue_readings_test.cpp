// What each cue reads from the frames of a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "liveness/eye_appearance.h"
#include "liveness/liveness_analyzer.h"

namespace orvanta {
namespace {

LivenessFrame withGlare(float fraction, float cluster, double width) {
    LivenessFrame f;
    f.glare = GlareSample{width, fraction, cluster};
    return f;
}

TEST(GlossReadingTest, Cases) {
    EXPECT_EQ(LivenessAnalyzer::glossReading(nullptr), CueReading{});
    EXPECT_EQ(LivenessAnalyzer::glossReading(&static_cast<const LivenessFrame&>(LivenessFrame{})), CueReading{});

    // Full fraction term, clustered in one cell, wide crop.
    LivenessFrame strong = withGlare(0.08f, 1.0f, 130);
    EXPECT_EQ(LivenessAnalyzer::glossReading(&strong), (CueReading{1.0f, 1.0f}));
    // Scattered highlights count 0.3 of the fraction term.
    LivenessFrame scattered = withGlare(0.08f, 0.2f, 200);
    EXPECT_FLOAT_EQ(LivenessAnalyzer::glossReading(&scattered).level, 0.3f);
    // Under 1 % of the pixels: no level at all.
    LivenessFrame faint = withGlare(0.01f, 1.0f, 200);
    EXPECT_EQ(LivenessAnalyzer::glossReading(&faint).level, 0.0f);
    // Half the fraction term, half the cluster term.
    LivenessFrame middle = withGlare(0.045f, 0.65f, 90);
    CueReading r = LivenessAnalyzer::glossReading(&middle);
    EXPECT_FLOAT_EQ(r.level, 0.5f * (0.3f + 0.7f * 0.5f));
    EXPECT_FLOAT_EQ(r.confidence, 0.5f);
    // A crop of 50 pixels or less is never trusted.
    LivenessFrame narrow = withGlare(0.5f, 1.0f, 40);
    EXPECT_EQ(LivenessAnalyzer::glossReading(&narrow), (CueReading{1.0f, 0.0f}));
}

LivenessFrame poseSample(double yawDegrees, double noseOffset, bool reliable = true) {
    LivenessFrame f;
    f.yaw = static_cast<float>(yawDegrees * std::numbers::pi / 180.0);
    f.noseOffsetRatio = noseOffset;
    f.hasReliableLandmarks = reliable;
    return f;
}

std::vector<LivenessFrame> poseTrack(double spanDegrees, double slope, int count = 5) {
    std::vector<LivenessFrame> frames;
    for (int i = 0; i < count; ++i) {
        const double yaw = -spanDegrees / 2 + spanDegrees * i / (count - 1);
        const double t = static_cast<double>(std::tan(static_cast<float>(yaw * std::numbers::pi / 180.0)));
        frames.push_back(poseSample(yaw, slope * t));
    }
    return frames;
}

TEST(DepthPoseReadingTest, TenDegreesIsTooLittle) {
    EXPECT_EQ(LivenessAnalyzer::depthPoseReading(poseTrack(10, 0.5)), CueReading{});
}

TEST(DepthPoseReadingTest, NoseFollowingTheYawReadsFullyAndAgainstItReadsZero) {
    const CueReading rising = LivenessAnalyzer::depthPoseReading(poseTrack(30, 0.5));
    EXPECT_FLOAT_EQ(rising.level, 1.0f);
    EXPECT_FLOAT_EQ(rising.confidence, 1.0f);
    const CueReading falling = LivenessAnalyzer::depthPoseReading(poseTrack(30, -0.5));
    EXPECT_FLOAT_EQ(falling.level, 0.0f);
    EXPECT_FLOAT_EQ(falling.confidence, 1.0f);
}

// Any turn of more than 12 degrees counts, with a confidence that grows from there.
TEST(DepthPoseReadingTest, ATurnOfMoreThanTwelveDegreesCounts) {
    struct Case {
        double spanDegrees;
        float confidence;
    };
    for (const Case& c : {Case{12.5, 0.5f / 15}, Case{14, 2.0f / 15}, Case{15.9, 3.9f / 15}}) {
        const CueReading r = LivenessAnalyzer::depthPoseReading(poseTrack(c.spanDegrees, 0.5));
        EXPECT_FLOAT_EQ(r.level, 1.0f) << c.spanDegrees;
        EXPECT_NEAR(r.confidence, c.confidence, 1e-4) << c.spanDegrees;
        EXPECT_TRUE(LivenessAnalyzer::noseMovesLikeAHead(poseTrack(c.spanDegrees, 0.5))) << c.spanDegrees;
    }
}

TEST(DepthPoseReadingTest, ConfidenceGrowsOverTheNext15Degrees) {
    const CueReading r = LivenessAnalyzer::depthPoseReading(poseTrack(19.5, 0.5));
    EXPECT_NEAR(r.confidence, 0.5f, 1e-4);
}

TEST(DepthPoseReadingTest, NeedsFourReliableSamplesAndAVaryingNose) {
    auto frames = poseTrack(30, 0.5);
    frames[1].hasReliableLandmarks = false;
    frames[3].noseOffsetRatio.reset();
    EXPECT_EQ(LivenessAnalyzer::depthPoseReading(frames), CueReading{});

    // A nose that does not move gives no correlation.
    auto still = poseTrack(30, 0.0);
    EXPECT_EQ(LivenessAnalyzer::depthPoseReading(still), CueReading{});
}

// A head's nose moves by about minimumNoseSlope · tan(yaw) or more; a flat
// print's nose moves much less, even when it follows the yaw exactly.
TEST(DepthPoseReadingTest, TheNoseMustMoveAsFarAsAHeadsDoes) {
    const double bound = LivenessAnalyzer::minimumNoseSlope;
    const CueReading justEnough = LivenessAnalyzer::depthPoseReading(poseTrack(30, bound * 1.001));
    EXPECT_FLOAT_EQ(justEnough.level, 1.0f);
    EXPECT_FLOAT_EQ(justEnough.confidence, 1.0f);
    const CueReading tooLittle = LivenessAnalyzer::depthPoseReading(poseTrack(30, bound * 0.999));
    EXPECT_EQ(tooLittle, (CueReading{0.0f, 1.0f}));
    // A print waved by 30 degrees: its nose follows the yaw perfectly, by 0.03 interocular distances.
    const CueReading print = LivenessAnalyzer::depthPoseReading(poseTrack(30, 0.03 / std::tan(0.2618)));
    EXPECT_EQ(print, (CueReading{0.0f, 1.0f}));
}

// Yaw pairs at ±15 degrees and 0 with the nose off the line by ±scatter at
// each: slope, scatter and travel (0.5 · 2 tan 15°) are known exactly.
std::vector<LivenessFrame> scatteredTrack(double scatter) {
    std::vector<LivenessFrame> frames;
    for (double yaw : {-15.0, 0.0, 15.0}) {
        const double t = static_cast<double>(std::tan(static_cast<float>(yaw * std::numbers::pi / 180.0)));
        frames.push_back(poseSample(yaw, 0.5 * t + scatter));
        frames.push_back(poseSample(yaw, 0.5 * t - scatter));
    }
    return frames;
}

TEST(DepthPoseReadingTest, TheNoseMustTravelFarBeyondItsScatter) {
    const double travel = 0.5 * 2 * static_cast<double>(std::tan(static_cast<float>(15 * std::numbers::pi / 180.0)));
    const double atBound = travel / LivenessAnalyzer::minimumNoseTravelOverScatter;
    const CueReading clean = LivenessAnalyzer::depthPoseReading(scatteredTrack(atBound * 0.99));
    EXPECT_GT(clean.level, 0.8f);
    EXPECT_GT(clean.confidence, 0.0f);
    // Landmark noise that the pose follows: as correlated, but scattered too widely.
    const CueReading noisy = LivenessAnalyzer::depthPoseReading(scatteredTrack(atBound * 1.01));
    EXPECT_EQ(noisy.level, 0.0f);
    EXPECT_EQ(noisy.confidence, clean.confidence);
}

TEST(FittedSlopeTest, Cases) {
    EXPECT_DOUBLE_EQ(*LivenessAnalyzer::fittedSlope({1, 2, 3}, {2, 4, 6}), 2.0);
    EXPECT_DOUBLE_EQ(*LivenessAnalyzer::fittedSlope({0, 1, 2, 3}, {1, 0, 2, 1}), 0.2);
    EXPECT_FALSE(LivenessAnalyzer::fittedSlope({1}, {1}).has_value());
    EXPECT_FALSE(LivenessAnalyzer::fittedSlope({1, 2}, {1, 2, 3}).has_value());
    EXPECT_FALSE(LivenessAnalyzer::fittedSlope({2, 2, 2}, {1, 2, 3}).has_value());
}

TEST(PearsonCorrelationTest, Cases) {
    EXPECT_DOUBLE_EQ(*LivenessAnalyzer::pearsonCorrelation({1, 2, 3}, {2, 4, 6}), 1.0);
    EXPECT_DOUBLE_EQ(*LivenessAnalyzer::pearsonCorrelation({1, 2, 3}, {3, 2, 1}), -1.0);
    EXPECT_NEAR(*LivenessAnalyzer::pearsonCorrelation({1, 2, 3, 4}, {1, 3, 2, 4}), 0.8, 1e-12);
    EXPECT_FALSE(LivenessAnalyzer::pearsonCorrelation({1}, {1}).has_value());
    EXPECT_FALSE(LivenessAnalyzer::pearsonCorrelation({1, 2}, {1, 2, 3}).has_value());
    EXPECT_FALSE(LivenessAnalyzer::pearsonCorrelation({1, 1, 1}, {1, 2, 3}).has_value());
}

// Two looks of an eye patch, uncorrelated (difference 1): an open eye (dark
// in the middle columns) and a shut one (dark in the lower rows).
std::vector<float> eyeLook(bool open) {
    std::vector<float> look;
    for (int y = 0; y < EyeAppearance::patchHeight; ++y)
        for (int x = 0; x < EyeAppearance::patchWidth; ++x)
            look.push_back(open ? ((x / 4) % 2 == 0 ? 1.0f : -1.0f) : (y < EyeAppearance::patchHeight / 2 ? 1.0f : -1.0f));
    return look;
}

// Frames with both eyes at the given openness; an eye below 0.7 of the
// widest also looks shut in the picture.
std::vector<LivenessFrame> eyes(const std::vector<double>& openness) {
    const double widest = openness.empty() ? 0 : *std::max_element(openness.begin(), openness.end());
    std::vector<LivenessFrame> frames;
    for (double e : openness) {
        LivenessFrame f;
        f.leftEyeAspectRatio = e;
        f.rightEyeAspectRatio = e;
        f.leftEyePatch = f.rightEyePatch = eyeLook(e >= 0.7 * widest);
        frames.push_back(f);
    }
    return frames;
}

// The same frames whose eye pictures never change, as on a print or a screen.
std::vector<LivenessFrame> printedEyes(const std::vector<double>& openness) {
    std::vector<LivenessFrame> frames = eyes(openness);
    for (LivenessFrame& f : frames) f.leftEyePatch = f.rightEyePatch = eyeLook(true);
    return frames;
}

TEST(BlinkReadingTest, Cases) {
    const CueReading blink{1.0f, 1.0f};
    const CueReading none{};
    struct Case {
        std::vector<double> openness;
        CueReading expected;
    };
    const Case cases[] = {
        {{0.30, 0.30, 0.10, 0.30}, blink},
        {{0.10, 0.30, 0.30, 0.30}, none},                   // minimum first
        {{0.30, 0.30, 0.30, 0.10}, none},                   // minimum last
        {{0.30, 0.10, 0.30}, none},                         // fewer than four values
        {{0.30, 0.30, 0.20, 0.30}, none},                   // 0.2 / 0.3 is not below 0.65
        {{0.30, 0.20, 0.20, 0.20, 0.10, 0.30}, none},       // the open eye is four frames before the dip
        {{0.30, 0.20, 0.20, 0.10, 0.20, 0.20, 0.30}, blink},  // three frames on each side reach it
        {{0.30, 0.10, 0.30, 0.30, 0.30}, blink},            // one dip among open frames
        {{0.30, 0.10, 0.30, 0.10, 0.30}, none},             // equal minima: the first is tested, and
                                                            // the second is the open eye's jitter
        {{0.30, 0.10, 0.10, 0.20, 0.20, 0.20, 0.30}, none},  // first minimum has no open eye three after
        {{0.30, 0.10, 0.20, 0.20, 0.20, 0.30}, none},       // the open eye is four frames after the dip
        {{0.0, 0.0, 0.0, 0.0}, none},                       // never open
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LivenessAnalyzer::blinkReading(eyes(c.openness)), c.expected)
            << ::testing::PrintToString(c.openness);
    }
}

// The open eye's jitter outside the blink sets how deep a blink must be.
TEST(BlinkReadingTest, TheDipMustBeDeeperThanTwiceTheOpenEyesJitter) {
    // Open frames alternate between 0.30 and 0.22 (jitter 0.08, median 0.30):
    // a dip must go below 0.30 − 2 · 0.08 = 0.14.
    const std::vector<double> open = {0.30, 0.22, 0.30, 0.22, 0.30};
    auto withDip = [&](double dip) {
        std::vector<double> values = open;
        values.push_back(dip);
        values.insert(values.end(), {0.30, 0.22});
        return eyes(values);
    };
    EXPECT_EQ(LivenessAnalyzer::blinkReading(withDip(0.13)), (CueReading{1.0f, 1.0f}));
    EXPECT_EQ(LivenessAnalyzer::blinkReading(withDip(0.15)), CueReading{});
    // The blink's own closing and opening frames are not jitter.
    EXPECT_EQ(LivenessAnalyzer::blinkReading(eyes({0.30, 0.30, 0.30, 0.16, 0.05, 0.18, 0.30, 0.30})),
              (CueReading{1.0f, 1.0f}));
}

// A still print whose landmark fit throws the lids between two placements.
TEST(BlinkReadingTest, AFitThatJumpsIsNoBlink) {
    EXPECT_EQ(LivenessAnalyzer::blinkReading(eyes({0.38, 0.40, 0.17, 0.41, 0.39, 0.18, 0.40, 0.38, 0.40})), CueReading{});
    // The same face turning, early in the window where the jitter shows less:
    // one low frame, but the right eye's dip (0.07) is within twice its jitter (0.05).
    const std::vector<double> left = {0.23, 0.19, 0.21, 0.25, 0.24, 0.26, 0.16, 0.31};
    const std::vector<double> right = {0.19, 0.19, 0.18, 0.23, 0.25, 0.22, 0.15, 0.27};
    std::vector<LivenessFrame> frames = eyes(left);
    for (std::size_t k = 0; k < frames.size(); ++k) frames[k].rightEyeAspectRatio = right[k];
    EXPECT_EQ(LivenessAnalyzer::blinkReading(frames), CueReading{});
}

TEST(BlinkReadingTest, BothEyesMustDip) {
    // One eye shut, the other open: the mean dips to 0.175 / 0.30, below 0.65,
    // but the open eye has not moved.
    auto wink = eyes({0.30, 0.30, 0.30, 0.30, 0.30});
    wink[2].leftEyeAspectRatio = 0.05;
    wink[2].leftEyePatch = wink[2].rightEyePatch = eyeLook(false);  // the picture changes: the points decide
    EXPECT_EQ(LivenessAnalyzer::blinkReading(wink), CueReading{});
    // Both eyes shut, one a little less: a blink.
    auto blink = eyes({0.30, 0.30, 0.30, 0.30, 0.30});
    blink[2].leftEyeAspectRatio = 0.05;
    blink[2].rightEyeAspectRatio = 0.15;
    blink[2].leftEyePatch = blink[2].rightEyePatch = eyeLook(false);
    EXPECT_EQ(LivenessAnalyzer::blinkReading(blink), (CueReading{1.0f, 1.0f}));
    // The other eye only half shut (above 0.65 of its widest): no blink.
    blink[2].rightEyeAspectRatio = 0.20;
    blink[2].leftEyeAspectRatio = 0.0;
    EXPECT_EQ(LivenessAnalyzer::blinkReading(blink), CueReading{});
}

TEST(BlinkReadingTest, UsesOnlyFramesWithBothEyesAndAveragesThem) {
    auto frames = eyes({0.30, 0.30, 0.10, 0.30});
    LivenessFrame oneEyed;
    oneEyed.leftEyeAspectRatio = 0.01;
    frames.insert(frames.begin() + 1, oneEyed);
    EXPECT_EQ(LivenessAnalyzer::blinkReading(frames), (CueReading{1.0f, 1.0f}));

    // One eye closing alone halves the dip: (0.3 + 0.1) / 2 is above 0.65 of 0.3.
    auto wink = eyes({0.30, 0.30, 0.30, 0.30});
    wink[2].leftEyeAspectRatio = 0.10;
    EXPECT_EQ(LivenessAnalyzer::blinkReading(wink), CueReading{});
}

// Frames turning from -15 to +15 degrees whose nose offset follows tan(yaw) with the given slope.
std::vector<LivenessFrame> turning(double noseSlope) {
    std::vector<LivenessFrame> frames;
    for (int k = 0; k < 8; ++k) {
        const double degrees = -15 + 30.0 * k / 7;
        LivenessFrame f;
        f.hasReliableLandmarks = true;
        f.yaw = static_cast<float>(degrees * std::numbers::pi / 180);
        f.noseOffsetRatio = noseSlope * std::tan(*f.yaw);
        frames.push_back(f);
    }
    return frames;
}

// The geometry's parallax counts only where the nose travels with the turn
// as far as a head's nose does; pictures on screens and prints whose points
// are thrown about give parallax without it.
TEST(FlatVs3DReadingTest, TheScoreCountsOnlyWithAHeadsNoseTravel) {
    GeometryLivenessResult geometry;
    geometry.planarResidualScore = 0.8f;
    geometry.planarConfidence = 0.9f;
    EXPECT_EQ(LivenessAnalyzer::flatVs3DReading(turning(0.35), geometry), (CueReading{0.8f, 0.9f}));
    EXPECT_EQ(LivenessAnalyzer::flatVs3DReading(turning(0.05), geometry), (CueReading{0.0f, 0.9f}));
    std::vector<LivenessFrame> still = turning(0.35);
    for (LivenessFrame& f : still) f.yaw = 0.05f;  // no turn
    EXPECT_EQ(LivenessAnalyzer::flatVs3DReading(still, geometry), (CueReading{0.0f, 0.9f}));
    EXPECT_TRUE(LivenessAnalyzer::noseMovesLikeAHead(turning(0.35)));
    EXPECT_FALSE(LivenessAnalyzer::noseMovesLikeAHead(turning(0.05)));
}

// A picture turned in perspective on a screen can move its nose with the
// yaw read from it as a head's nose moves; the window's landmarks still map
// frame to frame as a plane does, so depth pose counts only with parallax.
TEST(DepthPoseReadingTest, TheNoseCountsOnlyOnAFaceOffAPlane) {
    const std::vector<LivenessFrame> frames = turning(0.35);
    const CueReading alone = LivenessAnalyzer::depthPoseReading(frames);
    ASSERT_FLOAT_EQ(alone.level, 1.0f);
    ASSERT_GT(alone.confidence, 0.0f);
    const float bound = LivenessAnalyzer::minimumDepthPoseParallax;
    struct Case {
        float planarResidualScore;
        float level;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.26f, 0.0f}, Case{bound * 0.99f, 0.0f}, Case{bound, 1.0f},
                          Case{0.8f, 1.0f}}) {
        GeometryLivenessResult geometry;
        geometry.planarResidualScore = c.planarResidualScore;
        geometry.planarConfidence = 0.9f;
        EXPECT_EQ(LivenessAnalyzer::depthPoseReading(frames, geometry), (CueReading{c.level, alone.confidence}))
            << "score " << c.planarResidualScore;
        EXPECT_EQ(LivenessAnalyzer::cueReadings(frames, geometry).at(LivenessCue::depthPose),
                  (CueReading{c.level, alone.confidence}))
            << "score " << c.planarResidualScore;
    }
}

// The eye points of a print can dip in both eyes at once, as deep as a
// blink, while the printed eyes stay as they are.
TEST(BlinkReadingTest, EyePointsThatDipWhileTheEyesLookTheSameAreNoBlink) {
    for (const std::vector<double>& openness : std::vector<std::vector<double>>{
             {0.30, 0.30, 0.10, 0.30}, {0.30, 0.30, 0.30, 0.16, 0.05, 0.18, 0.30, 0.30}, {0.30, 0.10, 0.30, 0.30, 0.30}}) {
        EXPECT_EQ(LivenessAnalyzer::blinkReading(eyes(openness)), (CueReading{1.0f, 1.0f}));
        EXPECT_EQ(LivenessAnalyzer::blinkReading(printedEyes(openness)), CueReading{});
    }
}

// One eye's picture changing is a wink or a reflection, not a blink.
TEST(BlinkReadingTest, BothEyesMustChangeTheirLook) {
    auto frames = eyes({0.30, 0.30, 0.10, 0.30, 0.30});
    frames[2].rightEyePatch = eyeLook(true);
    EXPECT_EQ(LivenessAnalyzer::blinkReading(frames), CueReading{});
}

// A picture that changes from frame to frame anyway (a screen's reflections,
// noise) must change far more over the blink than between open frames.
TEST(BlinkReadingTest, TheLookMustChangeMoreThanTheTracksOwnNoise) {
    auto noisy = [](double openFrameChange) {
        auto frames = eyes({0.30, 0.30, 0.30, 0.10, 0.30, 0.30, 0.30});
        // Open frames alternate between the open look and one partly unlike
        // it, by about openFrameChange.
        std::vector<float> other = eyeLook(true);
        const std::vector<float> shut = eyeLook(false);
        const auto w = static_cast<float>(openFrameChange);
        for (std::size_t k = 0; k < other.size(); ++k) other[k] = (1 - w) * other[k] + w * shut[k];
        for (std::size_t k : {1u, 5u}) frames[k].leftEyePatch = frames[k].rightEyePatch = other;
        return LivenessAnalyzer::blinkReading(frames);
    };
    EXPECT_EQ(noisy(0.05), (CueReading{1.0f, 1.0f}));
    EXPECT_EQ(noisy(0.5), CueReading{});
}

TEST(BlinkReadingTest, FramesWithoutEyePatchesTakeNoPart) {
    auto frames = eyes({0.30, 0.30, 0.10, 0.30});
    frames[2].leftEyePatch.reset();
    EXPECT_EQ(LivenessAnalyzer::blinkReading(frames), CueReading{});
}

TEST(CueReadingsTest, AllFiveCuesFromTheWindowAndItsGeometry) {
    std::vector<LivenessFrame> frames = eyes({0.30, 0.30, 0.10, 0.30});
    frames.back().deviceOverlapFraction = 1.7;
    frames.back().glare = GlareSample{200, 0.08f, 1.0f};
    GeometryLivenessResult geometry;
    geometry.planarResidualScore = 0.4f;
    geometry.planarConfidence = 0.6f;

    auto readings = LivenessAnalyzer::cueReadings(frames, geometry);
    ASSERT_EQ(readings.size(), 5u);
    EXPECT_EQ(readings.at(LivenessCue::glossGlare), (CueReading{1.0f, 1.0f}));
    EXPECT_EQ(readings.at(LivenessCue::deviceDetected), (CueReading{1.0f, 1.0f}));
    // No turn in these frames: the geometry's score does not count.
    EXPECT_EQ(readings.at(LivenessCue::flatVs3D), (CueReading{0.0f, 0.6f}));
    EXPECT_EQ(readings.at(LivenessCue::depthPose), CueReading{});
    EXPECT_EQ(readings.at(LivenessCue::blink), (CueReading{1.0f, 1.0f}));

    frames.back().deviceOverlapFraction = 0.0;
    EXPECT_EQ(LivenessAnalyzer::cueReadings(frames, geometry).at(LivenessCue::deviceDetected), (CueReading{0.0f, 1.0f}));
    frames.back().deviceOverlapFraction.reset();
    EXPECT_EQ(LivenessAnalyzer::cueReadings(frames, geometry).at(LivenessCue::deviceDetected), CueReading{});

    const auto empty = LivenessAnalyzer::cueReadings({}, GeometryLivenessResult::empty());
    ASSERT_EQ(empty.size(), 5u);
    for (const auto& [cue, reading] : empty) EXPECT_EQ(reading, CueReading{}) << toString(cue);
}

}  // namespace
}  // namespace orvanta
