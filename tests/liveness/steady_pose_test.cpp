// Single-frame pose outliers taken out of the window before the cues read it.
#include "liveness/steady_pose.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <numbers>

#include "liveness/liveness_analyzer.h"
#include "synthetic_face.h"

namespace orvanta {
namespace {

TEST(RunningMedianTest, Cases) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"two values cannot be judged", {0, 30}, {0, 30}},
        {"three values spanning ten degrees stay", {0, 5, 10}, {0, 5, 10}},
        {"a steady turn stays, ends included", {0, 5, 10, 15, 20}, {0, 5, 10, 15, 20}},
        {"an inner spike goes", {0, 0, 30, 0, 0}, {0, 0, 0, 0, 0}},
        {"a spike on the oldest frame goes", {-32, 0, 1, 0}, {0, 0, 0, 0}},
        {"a spike on the newest frame is held back", {0, 0, 0, 15}, {0, 0, 0, 0}},
        {"a turn held for two frames stays", {0, 0, 20, 20, 0, 0}, {0, 0, 20, 20, 0, 0}},
        {"a turn's tip loses one step", {0, 10, 20, 25, 20, 10, 0}, {0, 10, 20, 20, 20, 10, 0}},
        {"an end continuing the line of the next two stays", {3, 2, 1, 1}, {3, 2, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(SteadyPose::runningMedian3(c.values), c.expected) << c.what;
}

LivenessFrame frame(std::optional<float> yawDegrees, std::optional<double> nose, double eye = 0.3) {
    LivenessFrame f;
    if (yawDegrees) f.yaw = static_cast<float>(*yawDegrees * std::numbers::pi / 180.0);
    f.noseOffsetRatio = nose;
    f.leftEyeAspectRatio = eye;
    f.rightEyeAspectRatio = eye;
    return f;
}

// Frames a fifteenth of a second apart with the given yaws in degrees
// (none for a frame without one); each frame's nose offset is its index.
std::vector<LivenessFrame> track(const std::vector<std::optional<float>>& yaws) {
    std::vector<LivenessFrame> frames;
    const Date start{700000000.0};
    for (std::size_t k = 0; k < yaws.size(); ++k) {
        LivenessFrame f = frame(yaws[k], static_cast<double>(k));
        f.timestamp = start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(k / 15.0));
        frames.push_back(f);
    }
    return frames;
}

// The indices (nose offsets) of the frames kept.
std::vector<double> kept(const std::vector<LivenessFrame>& frames) {
    std::vector<double> indices;
    for (const LivenessFrame& f : frames) indices.push_back(*f.noseOffsetRatio);
    return indices;
}

TEST(SteadyPoseTest, PoseOutliersAgainstTheMedianOfFiveGo) {
    struct Case {
        const char* what;
        std::vector<std::optional<float>> yaws;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"a steady turn stays", {0, 4, 8, 12, 16, 20}, {0, 1, 2, 3, 4, 5}},
        {"a turn's tip stays", {10, 14, 16, 17, 16, 14, 10}, {0, 1, 2, 3, 4, 5, 6}},
        {"a fit thrown for two frames goes", {3, 4, 3, 19, 26, 2, 3, 4}, {0, 1, 2, 5, 6, 7}},
        {"a spike just under six degrees stays", {0, 0, 5.9f, 0, 0}, {0, 1, 2, 3, 4}},
        {"frames without a yaw stay", {0, std::nullopt, 0, 30, 0, 0}, {0, 1, 2, 4, 5}},
        {"two yaws cannot be judged", {0, 40}, {0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(kept(SteadyPose::withoutPoseOutliers(track(c.yaws))), c.expected) << c.what;
}

TEST(SteadyPoseTest, TheTurnCuesReadOnlyTheFramesAfterTheLastPoseJump) {
    struct Case {
        const char* what;
        std::vector<std::optional<float>> yaws;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"just under six degrees a frame is a turn", {0, 5.9f, 11.8f, 17.7f}, {0, 1, 2, 3}},
        {"seven degrees a frame is a jump", {0, 6, 13, 19}, {2, 3}},
        {"a jump back and forth leaves the last frame", {5, 5, -12, 5}, {3}},
        {"frames without a yaw are bridged", {0, std::nullopt, 10, 12}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(kept(SteadyPose::sinceLastPoseJump(track(c.yaws))), c.expected) << c.what;
}

// A screen whose picture turns in perspective: a pose jittering by 5 to 7
// degrees from frame to frame never adds up to a turn for the turn cues.
TEST(SteadyPoseTest, AJitteringPoseGivesTheTurnCuesNoTurn) {
    const auto frames = track({9, 5, 6, 2, 3, 1, 1, 0, -2, -3, -4, -5, -4, -11, -5, -12});
    EXPECT_GE(*GeometryLivenessResult::yawRangeDegrees(frames), 20);
    const auto turn = SteadyPose::turnWindow(frames);
    ASSERT_FALSE(turn.empty());
    EXPECT_LT(GeometryLivenessResult::yawRangeDegrees(turn).value_or(0), 12);
}

TEST(SteadyPoseTest, SteadiesYawAndNoseOverTheFramesThatHaveThemAndLeavesTheEyes) {
    const std::vector<LivenessFrame> window = {frame(0, 0.0), frame(std::nullopt, 0.01), frame(-32, -0.1, 0.1),
                                               frame(1, std::nullopt), frame(0, 0.0), frame(1, 0.01)};
    const std::vector<LivenessFrame> steady = SteadyPose::steadied(window);
    ASSERT_EQ(steady.size(), window.size());
    // Yaw runs over frames 0, 2, 3, 4, 5: the −32 degrees of frame 2 goes.
    EXPECT_FALSE(steady[1].yaw.has_value());
    EXPECT_NEAR(*steady[2].yaw, 0.0f, 1e-6);
    // The nose offset runs over frames 0, 1, 2, 4, 5: −0.1 goes.
    EXPECT_FALSE(steady[3].noseOffsetRatio.has_value());
    EXPECT_DOUBLE_EQ(*steady[2].noseOffsetRatio, 0.0);
    // A one-frame dip of the eyes may be a blink: it stays.
    EXPECT_DOUBLE_EQ(*steady[2].leftEyeAspectRatio, 0.1);
    EXPECT_EQ(steady[0].yaw, window[0].yaw);
}

// A still frontal face whose pose is misread on one frame: the turn cues
// must not take it for a head that turned.
TEST(SteadyPoseTest, OneMisreadFrameOpensNeitherTheYawGateNorTheDepthPoseCue) {
    std::mt19937 rng(3);
    testing::TrackSpec still;
    still.yawAmplitude = 0;
    still.pitchAmplitude = 0;
    still.yawNoise = 0.5;
    std::vector<LivenessFrame> frames = testing::makeTrack(still, rng);
    frames[10].yaw = static_cast<float>(-32 * std::numbers::pi / 180.0);
    frames[10].noseOffsetRatio = -0.09;  // solved with the pose from the same misplaced points
    frames[20].yaw = static_cast<float>(15 * std::numbers::pi / 180.0);
    frames[20].noseOffsetRatio = 0.04;

    LivenessAnalyzer analyzer(2.0);
    analyzer.modeProvider = [] { return LivenessMode::heavy; };
    for (const LivenessFrame& f : frames) {
        const LivenessSnapshot s = analyzer.ingest(f);
        const auto& ratios = analyzer.lastGeometry().diagnosticRatios;
        if (ratios.count("yaw range (deg)")) {
            EXPECT_LT(ratios.at("yaw range (deg)"), 12.0);
        }
        EXPECT_EQ(s.cueStates.at(LivenessCue::depthPose).reading, CueReading{});
    }
    // Without steadying, the misread frame alone spans the 12 degrees.
    const std::vector<LivenessFrame> raw(frames.begin(), frames.begin() + 12);
    EXPECT_GT(*GeometryLivenessResult::yawRangeDegrees(raw), 30.0);
    EXPECT_EQ(analyzer.lastSnapshot().decision, LivenessDecision::pending());
}

}  // namespace
}  // namespace orvanta
