// Face detection over the face-analysis seam: the two steps, the box
// conversion and matching the second step's answers by index.
#include "recognition/detected_face.h"

#include <gtest/gtest.h>

#include "platform/core/platform_services.h"
#include "support/face_landmark_fixtures.h"
#include "support/fakes/fake_face_analyzer.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using orvanta::testing::FakeFaceAnalyzer;

// The pixel content is irrelevant: the fake analyzer's scripted faces decide what is found.
const Image frame = Image::filled(640, 480, {0, 0, 0, 255});

// Detection is two steps, finding rectangles and then analysing them. With no rectangles the
// second step is never called.
TEST(DetectedFaceTest, AnImageWithoutFacesSkipsTheSecondStep) {
    FakeFaceAnalyzer analyzer;
    EXPECT_TRUE(DetectedFace::detect(frame, analyzer).empty());
    EXPECT_EQ(analyzer.detectCalls(), 1);
    EXPECT_EQ(analyzer.analyzeCalls(), 0);
}

// The normalised box has its origin at the bottom left, so y is flipped: y_px = (1 − y − h) · H.
// For the first case, x = 0.25 · 640 = 160, width = 320, height = 0.25 · 480 = 120 and y = (1 −
// 0.5 − 0.25) · 480 = 120. The third case first becomes (0.25, 0, 0.25, 0.5), giving (25, 50, 25,
// 50) on 100 × 100.
TEST(DetectedFaceTest, NormalizedBoxesBecomeTopLeftPixelBoxes) {
    struct Case {
        NormalizedRect normalized;
        int width, height;
        PixelRect pixels;
    };
    const Case cases[] = {
        {{0.25, 0.5, 0.5, 0.25}, 640, 480, {160, 120, 320, 120}},
        {{0, 0, 1, 1}, 640, 360, {0, 0, 640, 360}},
        {{0.5, 0.5, -0.25, -0.5}, 100, 100, {25, 50, 25, 50}},  // standardised to a positive size
    };
    for (const Case& c : cases) {
        FakeFaceAnalyzer analyzer;
        analyzer.setFaces({FakeFaceAnalyzer::face(c.normalized)});
        const auto faces = DetectedFace::detect(Image::filled(c.width, c.height, {0, 0, 0, 255}), analyzer);
        ASSERT_EQ(faces.size(), 1u);
        // The normalised box is stored unstandardised, so the negative-size case keeps its
        // negative width and height.
        EXPECT_EQ(faces[0].normalizedBoundingBox, c.normalized) << "kept as face analysis gave it";
        const PixelRect& box = faces[0].boundingBox;
        EXPECT_DOUBLE_EQ(box.x, c.pixels.x);
        EXPECT_DOUBLE_EQ(box.y, c.pixels.y);
        EXPECT_DOUBLE_EQ(box.width, c.pixels.width);
        EXPECT_DOUBLE_EQ(box.height, c.pixels.height);
    }
}

// The second step's answers are matched to rectangles by position. A field the analyzer leaves
// unset stays empty (nullopt or null) instead of taking a default.
TEST(DetectedFaceTest, BuildsEachFaceFromItsRectangleAndTheAnswersAtItsIndex) {
    FakeFaceAnalyzer analyzer;
    const auto landmarks =
        orvanta::testing::LandmarksBuilder({640, 480}).region(FaceLandmarkFeature::nose, {{320, 240}}).share();
    analyzer.setFaces({
        FakeFaceAnalyzer::face({0.25, 0.5, 0.5, 0.25}).withQuality(0.7f).withYaw(0.2f).withRoll(-0.1f).withPitch(0.05f)
            .withLandmarks(landmarks),
        FakeFaceAnalyzer::face({0.1, 0.1, 0.2, 0.2}).withQuality(0.4f),
    });
    const auto faces = DetectedFace::detect(frame, analyzer);
    ASSERT_EQ(faces.size(), 2u);

    EXPECT_EQ(faces[0].boundingBox, (PixelRect{160, 120, 320, 120}));
    EXPECT_EQ(faces[0].normalizedBoundingBox, (NormalizedRect{0.25, 0.5, 0.5, 0.25}));
    EXPECT_EQ(faces[0].quality, 0.7f);
    EXPECT_EQ(faces[0].yaw, 0.2f);
    EXPECT_EQ(faces[0].roll, -0.1f);
    EXPECT_EQ(faces[0].pitch, 0.05f);
    EXPECT_EQ(faces[0].landmarks, landmarks);
    EXPECT_EQ(faces[0].imageSize, cv::Size2d(640, 480));

    EXPECT_EQ(faces[1].quality, 0.4f);
    EXPECT_EQ(faces[1].yaw, std::nullopt);
    EXPECT_EQ(faces[1].roll, std::nullopt);
    EXPECT_EQ(faces[1].pitch, std::nullopt);
    EXPECT_EQ(faces[1].landmarks, nullptr);

    // The analysis step receives every found rectangle at once, not one call per face.
    EXPECT_EQ(analyzer.lastAnalyzedRectangles().size(), 2u) << "the second step gets exactly the found rectangles";
}

// A shorter answer list is not an error: faces past its end just get nothing. The expectations
// show quality for one face and landmarks for two.
TEST(DetectedFaceTest, FacesBeyondTheAnswersGetNoQualityOrLandmarks) {
    FakeFaceAnalyzer analyzer;
    const auto landmarks = std::make_shared<const FaceLandmarks>();
    analyzer.setFaces({FakeFaceAnalyzer::face({0, 0, 0.3, 0.3}).withLandmarks(landmarks),
                       FakeFaceAnalyzer::face({0.5, 0.5, 0.3, 0.3}).withLandmarks(landmarks),
                       FakeFaceAnalyzer::face({0.6, 0.1, 0.3, 0.3}).withLandmarks(landmarks)});
    analyzer.limitDetails(1, 2);
    const auto faces = DetectedFace::detect(frame, analyzer);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_TRUE(faces[0].quality);
    EXPECT_FALSE(faces[1].quality);
    EXPECT_FALSE(faces[2].quality);
    EXPECT_TRUE(faces[0].landmarks);
    EXPECT_TRUE(faces[1].landmarks);
    EXPECT_FALSE(faces[2].landmarks);
}

// Queued failures fire once each. The first call fails in detection and the second in analysis,
// with the message passed through unchanged, and the third call succeeds again.
TEST(DetectedFaceTest, FailuresOfEitherStepReachTheCaller) {
    FakeFaceAnalyzer analyzer;
    analyzer.setFaces({FakeFaceAnalyzer::face({0, 0, 0.5, 0.5})});
    analyzer.queueDetectionFailure("rectangles failed");
    EXPECT_THROW(DetectedFace::detect(frame, analyzer), FaceAnalysisError);
    analyzer.queueAnalysisFailure("landmarks failed");
    try {
        DetectedFace::detect(frame, analyzer);
        ADD_FAILURE() << "expected a FaceAnalysisError";
    } catch (const FaceAnalysisError& error) {
        EXPECT_STREQ(error.what(), "landmarks failed");
    }
    EXPECT_EQ(DetectedFace::detect(frame, analyzer).size(), 1u);
}

// Without an analyzer argument, detect uses the installed platform services. Inside the scope,
// services with no analyzer make it throw logic_error. The analyzer's detect count of one shows
// that the failing call never reached the environment's analyzer.
TEST(DetectedFaceTest, UsesTheInstalledFaceAnalyzer) {
    orvanta::testing::TestEnvironment env;
    env.faceAnalyzer.setFaces({FakeFaceAnalyzer::face({0, 0, 0.5, 0.5})});
    {
        orvanta::testing::ScopedPlatformServices scope(PlatformServices{});
        EXPECT_THROW(DetectedFace::detect(frame), std::logic_error);
    }
    EXPECT_EQ(DetectedFace::detect(frame).size(), 1u);
    EXPECT_EQ(env.faceAnalyzer.detectCalls(), 1);
}

}  // namespace
}  // namespace orvanta
