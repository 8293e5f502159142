// Positioning: the gates a frame must pass (size, centre, frontal yaw), the
// window of 8 still frames and the baseline taken from it.
#include <gtest/gtest.h>

#include "enrollment_test_support.h"

namespace orvanta::testing {
namespace {

using Phase = EnrollmentController::Phase;

// In one stillness scenario the eight frames alternate between the A and B values of yaw and
// pitch, so each spread is the gap between A and B; scans says whether that window should be still
// enough to start scanning.
struct StillnessCase {
    const char* name;
    double yawA, yawB, pitchA, pitchB;
    bool scans;
};

TEST_F(EnrollmentControllerTest, EightStillFrontalFramesFixTheBaselineAndStartScanning) {
    const StillnessCase cases[] = {
        {"spreads 0.04 and 0.02", 0.06, 0.10, -0.01, 0.01, true},
        {"yaw spread 0.05", 0.0, 0.05, 0.0, 0.0, false},
        {"pitch spread 0.05", 0.0, 0.0, 0.0, 0.05, false},
    };
    // Spreads of 0.04 and 0.02 pass, while 0.05 in either angle fails, so the limit lies between
    // them; reset empties the window before each case.
    for (const StillnessCase& c : cases) {
        SCOPED_TRACE(c.name);
        controller->reset();
        controller->startPositioning();
        for (int i = 0; i < 8; ++i) {
            const bool even = i % 2 == 0;
            controller->handlePositioningFrame(scriptedAnalysis(even ? c.yawA : c.yawB, even ? c.pitchA : c.pitchB));
        }
        EXPECT_EQ(controller->positionedFrames().get(), c.scans ? 0 : 8);  // scanning resets the pass state
        EXPECT_EQ(controller->frontMeasures().get().size(), 8u);
        EXPECT_EQ(controller->phase().get(), c.scans ? Phase::scanning : Phase::positioning);
    }
    // Only the first case reaches scanning, and its baseline is the mean of the window: yaw (0.06
    // + 0.10) / 2 = 0.080 and pitch (-0.01 + 0.01) / 2 = 0.000.
    EXPECT_TRUE(logged("enroll positioned: baseline yaw=0.080 pitch=0.000 from 8 still frames"));
    // The single haptic is the scanning start of that first case; the cases that stay in
    // positioning fire none.
    EXPECT_EQ(haptics.patterns().size(), 1u);
}

TEST_F(EnrollmentControllerTest, AnOffCentreFaceEmptiesTheWindowButAMissingFaceOnlyBreaksTheRun) {
    struct Case {
        const char* name;
        EnrollmentFrameAnalysis interruption;
        bool emptiesWindow;
    };
    // As the case names give it, moving the corner of a 0.3 box from 0.35 to 0.51 or 0.53 puts its
    // centre 0.16 or 0.18 off the middle. Those faces and a yaw of 0.15 empty the window, while no
    // face, a 0.14-wide face or a missing pitch only reset the run count.
    const Case cases[] = {
        {"off-centre by 0.16 horizontally", scriptedAnalysis(0.0, 0.0, 0.8f, false, {0.51, 0.35, 0.3, 0.3}), true},
        {"off-centre by 0.18 vertically", scriptedAnalysis(0.0, 0.0, 0.8f, false, {0.35, 0.53, 0.3, 0.3}), true},
        {"turned by 0.15", scriptedAnalysis(0.15, 0.0), true},
        {"no face", noFace(), false},
        {"a face 0.14 wide", scriptedAnalysis(0.0, 0.0, 0.8f, false, {0.43, 0.43, 0.14, 0.14}), false},
        {"a face without pitch", scriptedAnalysis(0.0, std::nullopt), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->reset();
        controller->startPositioning();
        for (int i = 0; i < 5; ++i) controller->handlePositioningFrame(scriptedAnalysis(0.01, 0.0));
        controller->handlePositioningFrame(c.interruption);
        EXPECT_EQ(controller->positionedFrames().get(), 0);
        EXPECT_EQ(controller->frontMeasures().get().size(), c.emptiesWindow ? 0u : 5u);
        // Five kept frames plus these three make the eight needed to scan; after an emptied
        // window, three are too few.
        for (int i = 0; i < 3; ++i) controller->handlePositioningFrame(scriptedAnalysis(0.01, 0.0));
        EXPECT_EQ(controller->phase().get(), c.emptiesWindow ? Phase::positioning : Phase::scanning);
    }
}

TEST_F(EnrollmentControllerTest, NineGoodFramesKeepOnlyTheLastEight) {
    controller->startPositioning();
    // A yaw of 0.12 still passes the frontal gate, unlike the 0.15 of the previous test, so this
    // frame enters the window.
    controller->handlePositioningFrame(scriptedAnalysis(0.12, 0.0));  // frontal, but far from the rest
    for (int i = 0; i < 7; ++i) controller->handlePositioningFrame(scriptedAnalysis(-0.02, 0.03));
    // Eight frames are held, but the yaw spread of 0.14 between 0.12 and -0.02 keeps the window
    // from counting as still.
    EXPECT_EQ(controller->phase().get(), Phase::positioning);
    EXPECT_EQ(controller->frontMeasures().get().size(), 8u);

    // The ninth frame pushes the 0.12 frame out; the eight left are identical, so scanning starts
    // with their values as the baseline.
    controller->handlePositioningFrame(scriptedAnalysis(-0.02, 0.03));
    EXPECT_EQ(controller->phase().get(), Phase::scanning);
    EXPECT_EQ(controller->frontMeasures().get().size(), 8u);
    EXPECT_NEAR(controller->baselineYaw(), -0.02, 1e-6);
    EXPECT_NEAR(controller->baselinePitch(), 0.03, 1e-6);
    EXPECT_TRUE(logged("enroll positioned: baseline yaw=-0.020 pitch=0.030 from 8 still frames"));
    EXPECT_TRUE(logged("enroll v8 pass=1 scanning started: ticks=64 minSamples=6"));
}

}  // namespace
}  // namespace orvanta::testing
