// DeviceRectangleDetector::detect through the face-analysis seam: scripted
// rectangles and failures.
#include "liveness/device_rectangle_detector.h"

#include <gtest/gtest.h>

#include "support/fakes/fake_rectangle_face_analyzer.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using DeviceRectangleDetector::detect;
using DeviceRectangleDetector::Detection;
using testing::FakeRectangleFaceAnalyzer;

// The frame is one flat grey colour; its content plays no part, since the fake analyzer scripts
// the rectangles it returns.
const Image frame = Image::filled(640, 480, {90, 90, 90, 255});
// The face box spans x 260..380 and y 160..300 in pixels.
const PixelRect faceInFrame{260, 160, 120, 140};

// Normalised boxes have their origin at the bottom left. The phone (0.375, 0.1, 0.25, 0.8) becomes
// x 0.375 * 640 = 240, width 160, height 0.8 * 480 = 384 and y (1 - 0.1) * 480 - 384 = 48, which
// holds the whole face. The other box becomes (0, 336, 128, 144), far from the face, and loses
// despite its higher confidence because overlap is compared first.
TEST(DeviceRectangleDetectorTest, AsksForTheProbeParametersAndChoosesInPixels) {
    FakeRectangleFaceAnalyzer analyzer;
    analyzer.setRectangles({
        {{0.0, 0.0, 0.2, 0.3}, 0.9f},     // bottom-left corner, away from the face
        {{0.375, 0.1, 0.25, 0.8}, 0.7f},  // a phone around the face: (240, 48, 160, 384) in pixels
    });
    Detection d = detect(frame, faceInFrame, analyzer);
    // One detect makes exactly one analyzer call and passes request() through unchanged.
    EXPECT_EQ(analyzer.rectangleCalls(), 1);
    EXPECT_EQ(analyzer.lastRectangleRequest(), DeviceRectangleDetector::request());
    ASSERT_TRUE(d.rectangle.has_value());
    EXPECT_NEAR(d.rectangle->x, 240, 1e-9);
    EXPECT_NEAR(d.rectangle->y, 48, 1e-9);
    EXPECT_NEAR(d.rectangle->width, 160, 1e-9);
    EXPECT_NEAR(d.rectangle->height, 384, 1e-9);
    EXPECT_EQ(d.overlapFraction, 1.0);
}

TEST(DeviceRectangleDetectorTest, NormalisedBoxesBecomeTopLeftPixels) {
    // (0.25, 0.5, 0.5, 0.25) in 640 x 480: y = (1 - 0.5) * 480 - 0.25 * 480.
    FakeRectangleFaceAnalyzer analyzer;
    analyzer.setRectangles({{{0.25, 0.5, 0.5, 0.25}, 0.9f}});
    EXPECT_EQ(detect(frame, faceInFrame, analyzer).rectangle, (PixelRect{160, 120, 320, 120}));
    // A box covering the whole normalised square maps to the whole 640 x 480 frame.
    analyzer.setRectangles({{{0, 0, 1, 1}, 0.9f}});
    EXPECT_EQ(detect(frame, faceInFrame, analyzer).rectangle, (PixelRect{0, 0, 640, 480}));
}

TEST(DeviceRectangleDetectorTest, ABoxWithNegativeSizeIsStandardisedBeforeTheChoice) {
    // The phone of the first test, reported from its opposite corner.
    FakeRectangleFaceAnalyzer analyzer;
    analyzer.setRectangles({
        {{0.0, 0.0, 0.2, 0.3}, 0.9f},
        {{0.625, 0.9, -0.25, -0.8}, 0.7f},
    });
    Detection d = detect(frame, faceInFrame, analyzer);
    ASSERT_TRUE(d.rectangle.has_value());
    EXPECT_NEAR(d.rectangle->x, 240, 1e-9);
    EXPECT_NEAR(d.rectangle->y, 48, 1e-9);
    EXPECT_NEAR(d.rectangle->width, 160, 1e-9);
    EXPECT_NEAR(d.rectangle->height, 384, 1e-9);
    EXPECT_EQ(d.overlapFraction, 1.0);
}

TEST(DeviceRectangleDetectorTest, FailureOrNoRectanglesGiveNothing) {
    FakeRectangleFaceAnalyzer analyzer;
    analyzer.setRectangles({{{0.375, 0.1, 0.25, 0.8}, 0.7f}});
    // The queued failure applies to the next request only; detect absorbs it and returns an empty
    // Detection instead of throwing.
    analyzer.queueRectangleFailure("out of memory");
    EXPECT_EQ(detect(frame, faceInFrame, analyzer), Detection{});
    // The next call finds the scripted phone again, so the failure leaves no lasting state.
    EXPECT_TRUE(detect(frame, faceInFrame, analyzer).rectangle.has_value());  // the failure was for one request

    // An analyzer that succeeds but finds nothing gives the same empty Detection as a failure.
    analyzer.setRectangles({});
    EXPECT_EQ(detect(frame, faceInFrame, analyzer), Detection{});
}

TEST(DeviceRectangleDetectorTest, AnalyzerWithoutRectangleDetectionFindsNothing) {
    // The seam's default reports the request as failed.
    struct FacesOnly : FaceAnalyzer {
        std::vector<FaceRectangle> detectFaceRectangles(const Image&) override { return {}; }
        FaceDetails analyzeFaces(const Image&, const std::vector<FaceRectangle>&) override { return {}; }
    } analyzer;
    EXPECT_THROW(analyzer.detectRectangles(frame, DeviceRectangleDetector::request()), FaceAnalysisError);
    EXPECT_EQ(detect(frame, faceInFrame, analyzer), Detection{});
}

TEST(DeviceRectangleDetectorTest, FaceWithoutAreaGetsTheLargestRectangleAndNoFraction) {
    FakeRectangleFaceAnalyzer analyzer;
    analyzer.setRectangles({{{0.1, 0.1, 0.2, 0.2}, 0.9f}, {{0.5, 0.1, 0.4, 0.4}, 0.8f}});
    // With no face width, the larger box wins on area: 0.4 * 640 = 256 by 0.4 * 480 = 192, against
    // 128 by 96 for the first box, despite the first box's higher confidence.
    Detection d = detect(frame, PixelRect{260, 160, 0, 140}, analyzer);
    ASSERT_TRUE(d.rectangle.has_value());
    EXPECT_NEAR(d.rectangle->width, 256, 1e-9);
    EXPECT_FALSE(d.overlapFraction.has_value());
}

TEST(DeviceRectangleDetectorTest, UsesTheInstalledAnalyzer) {
    testing::TestEnvironment env;
    env.faceAnalyzer.setRectangles({{{0.375, 0.1, 0.25, 0.8}, 0.7f}});
    // The overload without an analyzer argument uses the fake installed by TestEnvironment, as the
    // call count on env.faceAnalyzer shows.
    EXPECT_EQ(detect(frame, faceInFrame).overlapFraction, 1.0);
    EXPECT_EQ(env.faceAnalyzer.rectangleCalls(), 1);
}

TEST(DeviceRectangleDetectorTest, MissingAnalyzerIsAWiringError) {
    // With empty platform services there is no analyzer to use; that throws logic_error, unlike
    // analyzer failures, which give an empty Detection.
    testing::ScopedPlatformServices scope(PlatformServices{});
    EXPECT_THROW(detect(frame, faceInFrame), std::logic_error);
}

}  // namespace
}  // namespace orvanta
