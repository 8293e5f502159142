// Choosing the face to work on: the 0.21 width filter, the 0.3 tracking
// distance and the earliest-wins rule on ties, on faces scripted through the fake.
#include "recognition/face_choice.h"

#include <gtest/gtest.h>

#include "support/fakes/fake_face_analyzer.h"

namespace orvanta {
namespace {

using orvanta::testing::FakeFaceAnalyzer;

// Detects the scripted faces in a 640 × 480 frame; yaw tags each face so the
// tests can tell which one was chosen.
std::vector<DetectedFace> detect(const std::vector<NormalizedRect>& boxes) {
    FakeFaceAnalyzer analyzer;
    std::vector<FakeFaceAnalyzer::ScriptedFace> faces;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        faces.push_back(FakeFaceAnalyzer::face(boxes[i]).withYaw(static_cast<float>(i)));
    analyzer.setFaces(faces);
    return DetectedFace::detect(Image::filled(640, 480, {0, 0, 0, 255}), analyzer);
}

int chosen(const std::optional<DetectedFace>& face) { return face ? static_cast<int>(*face->yaw) : -1; }

TEST(FaceChoiceTest, PrimaryFaceIgnoresFacesNarrowerThanTheMinimum) {
    const auto faces = detect({{0.1, 0.1, 0.2, 0.5}, {0.5, 0.1, 0.2099, 0.2}});
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, std::nullopt)), -1);
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, NormalizedRect{0.1, 0.1, 0.2, 0.5})), -1) << "even when tracked";
    EXPECT_EQ(chosen(FaceChoice::primaryFace({}, std::nullopt)), -1);
    // Exactly 0.21 qualifies.
    EXPECT_EQ(chosen(FaceChoice::primaryFace(detect({{0.1, 0.1, 0.21, 0.3}}), std::nullopt)), 0);
}

TEST(FaceChoiceTest, PrimaryFaceWithoutATrackedBoxTakesTheLargestPixelArea) {
    // Face 1 is narrower in normalised terms but taller: larger in pixels.
    const auto faces = detect({{0.0, 0.5, 0.3, 0.2}, {0.5, 0.1, 0.25, 0.5}, {0.1, 0.1, 0.22, 0.22}});
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, std::nullopt)), 1);
}

TEST(FaceChoiceTest, PrimaryFaceKeepsTheNearestFaceCloserThanTheTrackingDistance) {
    // Candidates centred at x = 0.5 (large) and x = 0.2 (small), both at y = 0.5.
    const auto faces = detect({{0.25, 0.25, 0.5, 0.5}, {0.09, 0.39, 0.22, 0.22}});
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, NormalizedRect{0.1, 0.4, 0.2, 0.2})), 1);
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, NormalizedRect{0.4, 0.4, 0.2, 0.2})), 0);
}

TEST(FaceChoiceTest, PrimaryFaceExactlyAtTheTrackingDistanceFallsBackToTheLargest) {
    // The only candidate near the tracked centre (0.2, 0.5) is exactly 0.3 away;
    // the largest face is elsewhere.
    const auto faces = detect({{0.25, 0.25, 0.5, 0.5}, {0.0, 0.0, 0.21, 0.21}});
    const NormalizedRect tracked{0.0, 0.25, 0.4, 0.5};
    ASSERT_EQ(0.5 - (tracked.x + tracked.width / 2), 0.3);
    // Face 1 is farther still, so face 0 is the nearest, and it is not kept for
    // its distance but chosen as the largest.
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, tracked)), 0);

    // Make the nearest (exactly 0.3 away) a small face, and the largest another.
    const auto smallNear = detect({{0.395, 0.395, 0.21, 0.21}, {0.7, 0.0, 0.3, 0.9}});
    const NormalizedRect trackedSmall{0.0, 0.4, 0.4, 0.2};
    ASSERT_EQ((0.395 + 0.21 / 2) - (trackedSmall.x + trackedSmall.width / 2), 0.3);
    EXPECT_EQ(chosen(FaceChoice::primaryFace(smallNear, trackedSmall)), 1);

    // A hair nearer than 0.3 keeps it.
    const NormalizedRect trackedCloser{0.001, 0.4, 0.4, 0.2};
    EXPECT_EQ(chosen(FaceChoice::primaryFace(smallNear, trackedCloser)), 0);
}

TEST(FaceChoiceTest, PrimaryFaceKeepsTheFirstOfTwoEquallyNearCandidates) {
    // Centres (0.25, 0.5) and (0.75, 0.5), both exactly 0.25 from the tracked
    // centre (0.5, 0.5); the second is the larger one, and still loses.
    const auto faces = detect({{0.125, 0.375, 0.25, 0.25}, {0.625, 0.25, 0.25, 0.5}});
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, NormalizedRect{0.375, 0.375, 0.25, 0.25})), 0);
    EXPECT_EQ(chosen(FaceChoice::primaryFace(faces, std::nullopt)), 1);
}

TEST(FaceChoiceTest, LargestFaceTakesTheFirstOnEqualAreasAndFiltersNothing) {
    EXPECT_EQ(chosen(FaceChoice::largestFace({})), -1);
    EXPECT_EQ(chosen(FaceChoice::largestFace(detect({{0.1, 0.1, 0.1, 0.1}}))), 0) << "no size filter";
    EXPECT_EQ(chosen(FaceChoice::largestFace(detect({{0.0, 0.0, 0.2, 0.2}, {0.5, 0.5, 0.2, 0.2}}))), 0);
    EXPECT_EQ(chosen(FaceChoice::largestFace(detect({{0.0, 0.0, 0.2, 0.2}, {0.5, 0.5, 0.2, 0.25}}))), 1);
}

TEST(FaceChoiceTest, PrimaryFaceTakesTheFirstOnEqualAreas) {
    EXPECT_EQ(chosen(FaceChoice::primaryFace(detect({{0.0, 0.0, 0.3, 0.3}, {0.6, 0.6, 0.3, 0.3}}), std::nullopt)),
              0);
}

}  // namespace
}  // namespace orvanta
