// Scanning: the smoothed head direction and the ring, samples by bucket with
// their caps and spacing, rejection tags, the lost-face and hold-still hints,
// progress lines and the completion of a pass.
#include <gtest/gtest.h>

#include "enrollment_test_support.h"

namespace orvanta::testing {
namespace {

using Phase = EnrollmentController::Phase;
using namespace std::chrono_literals;

TEST_F(EnrollmentControllerTest, TheHeadDirectionSnapsOnTheFirstFrameAndThenSmooths) {
    positionAt(0.02, 0.01);
    // Yaw 0.12 below the baseline, pitch at it: target (1, 0), taken at once.
    scanAfter(300ms, scriptedAnalysis(0.02 - 0.12, 0.01));
    // There is no earlier direction, so the first face frame takes the target as it is instead of
    // smoothing toward it.
    EXPECT_NEAR(controller->headDirection().get().x, 1.0, 1e-6);
    EXPECT_NEAR(controller->headDirection().get().y, 0.0, 1e-6);
    EXPECT_TRUE(controller->isTrackingFace().get());
    EXPECT_EQ(controller->filledTicks().get(), (std::set<int>{15, 16, 17}));
    ASSERT_TRUE(controller->lastRingAngle().get());
    EXPECT_NEAR(*controller->lastRingAngle().get(), 90.0, 1e-4);

    // Back to the baseline: the direction shrinks by 0.65 a frame.
    scanAfter(300ms, scriptedAnalysis(0.02, 0.01));
    // Each frame moves the direction 35% of the way to the target: 0.65 × 1 + 0.35 × 0 = 0.65, and
    // on the next frame 0.65 × 0.65 = 0.4225.
    EXPECT_NEAR(controller->headDirection().get().x, 0.65, 1e-6);
    EXPECT_TRUE(controller->lastRingAngle().get());
    scanAfter(300ms, scriptedAnalysis(0.02, 0.01));
    EXPECT_NEAR(controller->headDirection().get().x, 0.4225, 1e-6);
    // At 0.4225 the direction is shorter than 0.5 and off the ring, so no ring angle is kept and
    // the sample is labelled front.
    EXPECT_FALSE(controller->lastRingAngle().get());
    EXPECT_EQ(poseLabels(), (std::vector<std::string>{"s2", "s2", "front"}));
    // The sample line gives the raw yaw 0.02 - 0.12 = -0.100, the 0.3 s since scanning started and
    // the three ticks filled so far.
    EXPECT_TRUE(logged("enroll pass=1 s2 dir=(1.00,0.00) q=0.800 tier=5-point total=1 elapsed=0.30s yaw=-0.100 "
                       "pitch=0.010 ticks=3"));

    // A lost face breaks the tracking: the next face snaps again.
    scanAfter(100ms, noFace());
    EXPECT_FALSE(controller->isTrackingFace().get());
    scanAfter(100ms, scriptedAnalysis(0.02, 0.01 + 0.12));
    // The snap sets the full (0, -1) at once instead of blending it with the old 0.4225.
    EXPECT_NEAR(controller->headDirection().get().y, -1.0, 1e-6);
    EXPECT_NEAR(controller->headDirection().get().x, 0.0, 1e-6);
}

TEST_F(EnrollmentControllerTest, ConsecutiveRingFramesAreJoinedAcrossZero) {
    positionAt(0.0, 0.0);
    // Pitch below the baseline with a little yaw each way: 350° then 10°.
    const double tan10 = 0.17632698;
    // Yaw 0.12 × tan 10° above the baseline and pitch 0.12 below give (-0.176, 1), or 350°; 350 /
    // 5.625 = 62.2 rounds to tick 62.
    scanAfter(100ms, scriptedAnalysis(0.12 * tan10, -0.12));
    // The face is lost in between without any time passing, so the next frame snaps to 350° again.
    controller->handleScanningFrame(noFace());
    scanAfter(100ms, scriptedAnalysis(0.12 * tan10, -0.12));
    const std::set<int> afterFirst = controller->filledTicks().get();
    EXPECT_EQ(afterFirst, (std::set<int>{61, 62, 63}));
    // The head turns on to 10°; smoothed, the ring angle moves to about 357°
    // and then across 0° to about 1.6°, a step of a few degrees, not of 355°.
    scanAfter(100ms, scriptedAnalysis(-0.12 * tan10, -0.12));
    // Smoothing gives x = 0.65 × -0.176 + 0.35 × 0.176 = -0.053 with y = 1, which is about 357°,
    // tick 63, and adds tick 0.
    EXPECT_NEAR(*controller->lastRingAngle().get(), 357.0, 0.1);
    EXPECT_EQ(controller->filledTicks().get(), (std::set<int>{61, 62, 63, 0}));
    scanAfter(100ms, scriptedAnalysis(-0.12 * tan10, -0.12));
    // The next blend gives x = 0.027, or 1.56°, which is tick 0, and adds tick 1; the join from
    // 357° runs the short way across 0°.
    EXPECT_NEAR(*controller->lastRingAngle().get(), 1.56, 0.1);
    EXPECT_EQ(controller->filledTicks().get(), (std::set<int>{61, 62, 63, 0, 1}));
}

TEST_F(EnrollmentControllerTest, SamplesAreSpacedAndCappedPerBucket) {
    positionAt(0.0, 0.0);
    scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    scanAfter(200ms, scriptedAnalysis(0.0, 0.0));  // 0.2 s later: refused, not counted
    EXPECT_EQ(controller->passSampleCount().get(), 1);
    EXPECT_TRUE(controller->rejectionCounts().get().empty());
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    // One front sample from the first frame plus four more would be five, but front takes at most
    // four in a pass.
    EXPECT_EQ(controller->bucketCounts().get(), (EnrollmentController::Counts{{"front", 4}}));

    // A sector takes 3.
    for (int i = 0; i < 5; ++i) scanAfter(300ms, scriptedAnalysis(-0.12, 0.0));
    // Of the five frames turned toward s2, the first is smoothed only to 0.35 and stays front,
    // where the cap refuses it; s2 then takes three of the other four, its cap.
    EXPECT_EQ(controller->bucketCounts().get(), (EnrollmentController::Counts{{"front", 4}, {"s2", 3}}));
    EXPECT_EQ(controller->samples().get().size(), 7u);
    // One haptic comes from the start of scanning and one from each accepted sample.
    EXPECT_EQ(haptics.patterns().size(), 1u + 7u);
}

TEST_F(EnrollmentControllerTest, AFullRingLiftsTheCapsUntilSixSamplesCompleteThePass) {
    positionAt(0.0, 0.0);
    for (int i = 0; i < 5; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    EXPECT_EQ(controller->passSampleCount().get(), 4);  // the fifth front frame is refused

    // With every tick filled the caps no longer apply, so the fifth front sample is taken and the
    // hint asks the user to hold still.
    fillWholeRing();
    scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    EXPECT_EQ(controller->passSampleCount().get(), 5);
    EXPECT_EQ(controller->phase().get(), Phase::scanning);
    EXPECT_EQ(controller->hint().get(), "잠시만 그대로 봐 주세요");

    const std::size_t linesBefore = log.messages().size();
    // The sixth sample meets the minimum of six and completes the pass by itself, without
    // acceptPartialCircle.
    scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    EXPECT_EQ(controller->phase().get(), Phase::firstPassComplete);
    const auto lines = log.messages();
    ASSERT_EQ(lines.size(), linesBefore + 2);  // the sample and the completion; no progress line
    // Seven scans 0.3 s apart give the 2.10 s in the completion line.
    EXPECT_EQ(lines.back(),
              "enroll pass 1 complete: 6 samples this pass, 6 total, elapsed=2.10s ticks=64/64 buckets=front:6 holds=");
}

TEST_F(EnrollmentControllerTest, FramesWithoutASampleAreCountedByReason) {
    positionAt(0.0, 0.0);
    // Each kind of failure is counted under its own key: no face, a missing pitch, a missing
    // quality and a quality of 0.44 each get one, and the unaligned frame and the 0.14-wide face
    // both go under alignment_failed.
    controller->handleScanningFrame(noFace());
    controller->handleScanningFrame(scriptedAnalysis(0.0, std::nullopt));
    controller->handleScanningFrame(scriptedAnalysis(0.0, 0.0, std::nullopt, false));
    controller->handleScanningFrame(scriptedAnalysis(0.0, 0.0, 0.44f, false));
    controller->handleScanningFrame(scriptedAnalysis(0.0, 0.0, 0.8f, false));
    controller->handleScanningFrame(scriptedAnalysis(0.0, 0.0, 0.8f, false, {0.43, 0.43, 0.14, 0.14}));
    controller->handleScanningFrame(noFace());
    EXPECT_EQ(controller->rejectionCounts().get(),
              (EnrollmentController::Counts{{"alignment_failed", 2},
                                            {"landmarks_missing", 1},
                                            {"no_face", 2},
                                            {"quality_low", 1},
                                            {"quality_missing", 1}}));
    // Refused frames add no sample.
    EXPECT_TRUE(controller->samples().get().empty());

    runtime.ui.advance(1s);
    // One second after the first face frame, the progress line lists the holds, with this 0.3
    // quality frame raising quality_low to 2.
    controller->handleScanningFrame(scriptedAnalysis(0.0, 0.0, 0.3f, false));
    EXPECT_EQ(log.messages().back(),
              "enroll ring pass=1 ticks=0/64 samples=0 dir=(0.00,0.00) elapsed=1.00s "
              "holds=alignment_failed:2,landmarks_missing:1,no_face:2,quality_low:2,quality_missing:1");
}

TEST_F(EnrollmentControllerTest, ProgressIsLoggedForTheFirstFaceFrameAndThenOnceASecond) {
    positionAt(0.0, 0.0);
    auto progressLines = [this] {
        int count = 0;
        for (const auto& line : log.messages()) count += line.rfind("enroll ring ", 0) == 0 ? 1 : 0;
        return count;
    };
    // Frames without a face write no progress line, so the first one comes with the face frame 0.2
    // s in.
    scanAfter(100ms, noFace());
    EXPECT_EQ(progressLines(), 0);
    scanAfter(100ms, scriptedAnalysis(0.0, 0.0, 0.8f, false));
    EXPECT_EQ(progressLines(), 1);
    scanAfter(500ms, scriptedAnalysis(0.0, 0.0, 0.8f, false));
    scanAfter(400ms, noFace());
    // This face frame comes 0.999 s after the first progress line, which is still too soon for
    // another.
    scanAfter(99ms, scriptedAnalysis(0.0, 0.0, 0.8f, false));
    EXPECT_EQ(progressLines(), 1);
    scanAfter(1ms, scriptedAnalysis(0.0, 0.0, 0.8f, false));  // 1 s after the last one
    EXPECT_EQ(progressLines(), 2);
}

TEST_F(EnrollmentControllerTest, TheLostFaceHintComesAfterMoreThanOneSecond) {
    positionAt(0.0, 0.0);
    scanAfter(100ms, scriptedAnalysis(0.0, 0.0));
    scanAfter(100ms, noFace());
    // The face has been gone for 0.9 s here, so the hint stays blank.
    scanAfter(900ms, noFace());
    EXPECT_EQ(controller->hint().get(), " ");
    // The face has now been gone for 1.1 s, more than one second, so the lost-face hint shows.
    scanAfter(200ms, noFace());
    EXPECT_EQ(controller->hint().get(), "얼굴이 원 안에 보이게 해 주세요");
    // Pass 1: a face while the ring is not full clears it.
    scanAfter(100ms, scriptedAnalysis(0.0, 0.0));
    EXPECT_EQ(controller->hint().get(), " ");
    // faceLostSince is cleared as well, so a later loss starts its own one-second count.
    EXPECT_FALSE(controller->faceLostSince().get());
}

TEST_F(EnrollmentControllerTest, InPassTwoTheLostFaceHintStaysUntilTheRingIsFull) {
    positionAt(0.0, 0.0);
    for (int i = 0; i < 4; ++i) scanAfter(300ms, scriptedAnalysis(0.0, 0.0));
    controller->acceptPartialCircle();
    controller->continueToSecondPass();
    positionAt(0.0, 0.0);
    // Scanning in pass 2 shows its own hint from the start, and a face frame leaves that hint in
    // place.
    EXPECT_EQ(controller->hint().get(), "안경을 쓰거나 벗은 모습이 있다면 지금 바꿔도 좋아요");
    scanAfter(100ms, scriptedAnalysis(0.0, 0.0));
    EXPECT_EQ(controller->hint().get(), "안경을 쓰거나 벗은 모습이 있다면 지금 바꿔도 좋아요");
    scanAfter(100ms, noFace());
    scanAfter(1100ms, noFace());
    // After 1.2 s without a face, the lost-face hint appears as it does in pass 1.
    EXPECT_EQ(controller->hint().get(), "얼굴이 원 안에 보이게 해 주세요");
    scanAfter(100ms, scriptedAnalysis(0.0, 0.0));
    // Unlike pass 1, a returning face does not clear the hint while ring ticks are still missing.
    EXPECT_EQ(controller->hint().get(), "얼굴이 원 안에 보이게 해 주세요");
    fillWholeRing();
    scanAfter(100ms, scriptedAnalysis(0.0, 0.0));
    // Once the ring is full, the hold-still hint replaces it.
    EXPECT_EQ(controller->hint().get(), "잠시만 그대로 봐 주세요");
}

}  // namespace
}  // namespace orvanta::testing
