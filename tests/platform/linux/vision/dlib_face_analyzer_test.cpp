// The dlib face-analysis backend on real photos: faces found where there are
// faces and none in a photo of dogs, boxes and landmarks that agree, head-angle
// signs as the enrollment ring and the depth-pose cue use them, capture
// quality, and concurrent use.
#include "platform/linux/vision/dlib_face_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/imaging.h"
#include "recognition/detected_face.h"
#include "landmarks/landmark_geometry.h"
#include "support/photo_fixtures.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Dereferences both optionals unchecked: the face must have landmarks, and those landmarks must
// have the given region.
PixelPoint eyeCentre(const DetectedFace& face, FaceLandmarkFeature pupil) {
    return *LandmarkGeometry::centroid(*face.landmarks->region(pupil), face.imageSize);
}

// The nose's sideways offset from the eye midpoint in eye distances, as the
// unlock scan's liveness record measures it.
double noseOffsetRatio(const DetectedFace& face) {
    const PixelPoint left = eyeCentre(face, FaceLandmarkFeature::leftPupil);
    const PixelPoint right = eyeCentre(face, FaceLandmarkFeature::rightPupil);
    const PixelPoint nose = *LandmarkGeometry::centroid(*face.landmarks->region(FaceLandmarkFeature::nose), face.imageSize);
    // The result is positive when the nose lies right of the eyes' midpoint in the image. For
    // example, pupils at x 60 and 100, a nose at 84 and an interocular distance of 40 give (84 −
    // 80) / 40 = 0.1.
    return (nose.x - (left.x + right.x) / 2) / *LandmarkGeometry::interocularDistance(*face.landmarks, face.imageSize);
}

bool contains(const PixelRect& box, PixelPoint p) {
    // Points on an edge count as inside.
    return p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y && p.y <= box.y + box.height;
}

// The face analysis's box, eyes and nose must agree: a box converted the wrong
// way round would miss its own landmarks.
void expectLandmarksInsideBox(const DetectedFace& face) {
    // An ASSERT in a void helper ends only the helper, and the calling test carries on.
    ASSERT_TRUE(face.landmarks);
    for (FaceLandmarkFeature feature :
         {FaceLandmarkFeature::leftPupil, FaceLandmarkFeature::rightPupil, FaceLandmarkFeature::nose}) {
        const auto centre = LandmarkGeometry::centroid(*face.landmarks->region(feature), face.imageSize);
        ASSERT_TRUE(centre);
        EXPECT_TRUE(contains(face.boundingBox, *centre))
            << "feature " << static_cast<int>(feature) << " at " << *centre << " outside " << face.boundingBox;
    }
}

// Flip code 1 mirrors the image about its vertical axis, so left and right swap.
Image mirrored(const Image& image) {
    cv::Mat flipped;
    cv::flip(image.mat(), flipped, 1);
    return Image::fromMat(flipped);
}

// The tests do not rely on the detector's order. Sorting by left edge pairs the faces of a photo
// with those of its mirror.
std::vector<DetectedFace> leftToRight(std::vector<DetectedFace> faces) {
    std::sort(faces.begin(), faces.end(),
              [](const auto& a, const auto& b) { return a.boundingBox.x < b.boundingBox.x; });
    return faces;
}

TEST(DlibFaceAnalyzerTest, FindsOneFaceInEveryJohnsPhoto) {
    DlibFaceAnalyzer analyzer;
    const auto photos = johnsPhotos();
    // Pinning the counts makes a missing fixture file fail the test instead of silently shortening
    // the loop.
    ASSERT_EQ(photos.size(), 55u);
    for (const auto& path : photos) {
        const auto faces = DetectedFace::detect(loadPhoto(path), analyzer);
        ASSERT_EQ(faces.size(), 1u) << path;
        const DetectedFace& face = faces[0];
        EXPECT_EQ(face.imageSize, cv::Size2d(150, 150));
        expectLandmarksInsideBox(face);
        ASSERT_TRUE(face.quality);
        EXPECT_GE(*face.quality, 0.45f) << path << ": a real, sharp face clears the enrollment's quality gate";
        EXPECT_TRUE(face.yaw && face.pitch && face.roll) << path;
    }
}

TEST(DlibFaceAnalyzerTest, FindsTheFaceInEveryFrameOfTheWebcamClip) {
    DlibFaceAnalyzer analyzer;
    const auto frames = webcamClipFrames();
    ASSERT_EQ(frames.size(), 68u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto faces = DetectedFace::detect(frames[i], analyzer);
        ASSERT_EQ(faces.size(), 1u) << "frame " << i;
        expectLandmarksInsideBox(faces[0]);
        EXPECT_GE(*faces[0].quality, 0.45f) << "frame " << i;
        // Roll is compared with radians in the lean test, so 0.2 is about 11 degrees.
        EXPECT_LT(std::abs(*faces[0].roll), 0.2f) << "frame " << i << ": the head is upright";
    }
}

TEST(DlibFaceAnalyzerTest, FindsNoFaceInAPhotoOfDogs) {
    DlibFaceAnalyzer analyzer;
    EXPECT_TRUE(analyzer.detectFaceRectangles(loadPhoto(dlibExamples / "faces" / "dogs.jpg")).empty());
    // An empty image gives an empty list of rectangles, not an error.
    EXPECT_TRUE(analyzer.detectFaceRectangles(Image()).empty());
}

TEST(DlibFaceAnalyzerTest, PixelAndNormalizedBoxesAgreeByTheConversion) {
    DlibFaceAnalyzer analyzer;
    const Image photo = loadPhoto(kphotoalbumDemo / "qt-logo.jpg");  // 800 × 542, three faces
    const auto faces = DetectedFace::detect(photo, analyzer);
    ASSERT_EQ(faces.size(), 3u);
    for (const DetectedFace& face : faces) {
        const NormalizedRect& n = face.normalizedBoundingBox;
        // The normalized box measures y upwards from the bottom edge, and the pixel box measures
        // it downwards from the top. For example, n.y 0.5 and n.height 0.2 give 271 − 108.4 =
        // 162.6.
        EXPECT_NEAR(face.boundingBox.x, n.x * 800, 1e-9);
        EXPECT_NEAR(face.boundingBox.y, (1 - n.y) * 542 - n.height * 542, 1e-9);
        EXPECT_NEAR(face.boundingBox.width, n.width * 800, 1e-9);
        EXPECT_NEAR(face.boundingBox.height, n.height * 542, 1e-9);
        EXPECT_GT(face.boundingBox.width, 100);
        expectLandmarksInsideBox(face);
    }
}

TEST(DlibFaceAnalyzerTest, LandmarkRegionsHaveTheLayoutsPointCounts) {
    DlibFaceAnalyzer analyzer;
    const auto faces = DetectedFace::detect(webcamClipFrames().front(), analyzer);
    ASSERT_EQ(faces.size(), 1u);
    const FaceLandmarks& landmarks = *faces[0].landmarks;
    const std::pair<FaceLandmarkFeature, std::size_t> expected[] = {
        {FaceLandmarkFeature::leftEye, 6},    {FaceLandmarkFeature::rightEye, 6},
        {FaceLandmarkFeature::leftEyebrow, 5}, {FaceLandmarkFeature::rightEyebrow, 5},
        {FaceLandmarkFeature::nose, 5},        {FaceLandmarkFeature::noseCrest, 4},
        {FaceLandmarkFeature::outerLips, 12},  {FaceLandmarkFeature::innerLips, 8},
        {FaceLandmarkFeature::faceContour, 17}, {FaceLandmarkFeature::medianLine, 10},
        {FaceLandmarkFeature::leftPupil, 1},   {FaceLandmarkFeature::rightPupil, 1},
    };
    for (const auto& [feature, count] : expected) {
        ASSERT_NE(landmarks.region(feature), nullptr) << static_cast<int>(feature);
        EXPECT_EQ(landmarks.region(feature)->pointCount(), count) << static_cast<int>(feature);
    }
    // extractLandmarkPoints yields 78 points, not the 80 that the region counts above add up to.
    EXPECT_EQ(LandmarkGeometry::extractLandmarkPoints(landmarks, faces[0].imageSize).size(), 78u);
    // The person's left eye is on the right of the (unmirrored) picture.
    EXPECT_GT(eyeCentre(faces[0], FaceLandmarkFeature::leftPupil).x,
              eyeCentre(faces[0], FaceLandmarkFeature::rightPupil).x);
}

TEST(DlibFaceAnalyzerTest, YawIsPositiveForAFaceTurnedTowardsTheImagesRight) {
    // In this photo the man on the left turns towards the picture's right edge
    // and the man on the right towards its left edge; the middle one looks down.
    DlibFaceAnalyzer analyzer;
    const Image photo = loadPhoto(kphotoalbumDemo / "qt-logo.jpg");
    const auto faces = leftToRight(DetectedFace::detect(photo, analyzer));
    ASSERT_EQ(faces.size(), 3u);
    // Facing the picture's right edge gives a positive yaw, and the nose offset agrees in sign.
    EXPECT_GT(*faces[0].yaw, 0.3f);
    EXPECT_GT(noseOffsetRatio(faces[0]), 0.05);
    EXPECT_LT(*faces[2].yaw, -0.3f);
    EXPECT_LT(noseOffsetRatio(faces[2]), -0.05);
    // Pitch is positive for a head tilted down.
    EXPECT_GT(*faces[1].pitch, 0.15f) << "looking down";

    // The mirror picture shows each man on the other side, turned the other
    // way: the same yaw with the opposite sign, and the same pitch.
    const auto mirror = leftToRight(DetectedFace::detect(mirrored(photo), analyzer));
    ASSERT_EQ(mirror.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Under the mirror, the face at index i moves to index 2 − i, yaw and roll change sign,
        // and pitch stays the same, each within 0.1.
        EXPECT_NEAR(*mirror[2 - i].yaw, -*faces[i].yaw, 0.1) << i;
        EXPECT_NEAR(*mirror[2 - i].pitch, *faces[i].pitch, 0.1) << i;
        EXPECT_NEAR(*mirror[2 - i].roll, -*faces[i].roll, 0.1) << i;
    }
}

TEST(DlibFaceAnalyzerTest, NoseOffsetRisesWithTheTangentOfTheYaw) {
    // The depth-pose cue expects a real face's nose offset to correlate
    // positively with tan(yaw); over the johns set it must.
    DlibFaceAnalyzer analyzer;
    std::vector<double> offsets, tangents;
    for (const auto& path : johnsPhotos()) {
        const auto faces = DetectedFace::detect(loadPhoto(path), analyzer);
        ASSERT_EQ(faces.size(), 1u);
        offsets.push_back(noseOffsetRatio(faces[0]));
        tangents.push_back(std::tan(static_cast<double>(*faces[0].yaw)));
    }
    const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    const double mx = mean(offsets), my = mean(tangents);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        sxy += (offsets[i] - mx) * (tangents[i] - my);
        sxx += (offsets[i] - mx) * (offsets[i] - mx);
        syy += (tangents[i] - my) * (tangents[i] - my);
    }
    // This is the Pearson correlation of the offsets with tan(yaw) over the set, and it must
    // exceed 0.7. If either series had no spread, the ratio would be NaN and the check would fail.
    EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.7);
}

TEST(DlibFaceAnalyzerTest, RollFollowsAClockwiseLean) {
    // Turning a frontal photo by 15° clockwise about its centre leans the head
    // clockwise by as much.
    DlibFaceAnalyzer analyzer;
    const Image frame = webcamClipFrames()[10];
    const auto upright = DetectedFace::detect(frame, analyzer);
    ASSERT_EQ(upright.size(), 1u);
    const double angle = 15 * CV_PI / 180;
    const cv::Point2d c(80, 60);
    // p ↦ R(angle)·(p − c) + c, clockwise on screen (y points down)
    const AffineTransform lean{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle),
                               c.x - std::cos(angle) * c.x + std::sin(angle) * c.y,
                               c.y - std::sin(angle) * c.x - std::cos(angle) * c.y};
    const auto leaning = DetectedFace::detect(*warpImage(frame, lean, frame.size()), analyzer);
    ASSERT_EQ(leaning.size(), 1u);
    // The change in roll must match the 15° lean, about 0.262 radians, to within 0.07 radians.
    EXPECT_NEAR(*leaning[0].roll - *upright[0].roll, angle, 0.07);
}

TEST(DlibFaceAnalyzerTest, QualityFallsForABlurredFace) {
    DlibFaceAnalyzer analyzer;
    // The clip's frame scaled to a camera frame's 640 pixels, then smeared.
    cv::Mat large, blurred;
    // Cubic upscaling to 640×480 keeps the face sharp enough to pass the gate before the blur is
    // applied.
    cv::resize(webcamClipFrames()[0].mat(), large, {640, 480}, 0, 0, cv::INTER_CUBIC);
    // A sigma-8 blur must push the quality below the same 0.45 gate that the sharp frame clears.
    cv::GaussianBlur(large, blurred, {0, 0}, 8);
    const auto sharp = DetectedFace::detect(Image::fromMat(large), analyzer);
    const auto smeared = DetectedFace::detect(Image::fromMat(blurred), analyzer);
    ASSERT_EQ(sharp.size(), 1u);
    ASSERT_EQ(smeared.size(), 1u);
    EXPECT_GE(*sharp[0].quality, 0.45f);
    EXPECT_LT(*smeared[0].quality, 0.45f);
}

TEST(DlibFaceAnalyzerTest, AnalyzesRectanglesFoundElsewhereByFittingThemAgain) {
    DlibFaceAnalyzer analyzer;
    const Image photo = loadPhoto(kphotoalbumDemo / "qt-logo.jpg");
    std::vector<FaceRectangle> rectangles = analyzer.detectFaceRectangles(photo);
    ASSERT_EQ(rectangles.size(), 3u);
    // The first analysis can use the state the detector left on each rectangle. Clearing it forces
    // the second analysis to fit the landmarks again from the rectangle alone, and the points must
    // then agree within 1.5 pixels.
    const FaceDetails reused = analyzer.analyzeFaces(photo, rectangles);
    for (FaceRectangle& r : rectangles) r.backendState.reset();
    const FaceDetails refitted = analyzer.analyzeFaces(photo, rectangles);
    ASSERT_EQ(refitted.landmarks.size(), 3u);
    ASSERT_EQ(refitted.captureQualities.size(), 3u);
    const cv::Size2d size(photo.width(), photo.height());
    for (std::size_t i = 0; i < 3; ++i) {
        const auto a = LandmarkGeometry::extractLandmarkPoints(*reused.landmarks[i], size);
        const auto b = LandmarkGeometry::extractLandmarkPoints(*refitted.landmarks[i], size);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_LE(cv::norm(toCv(a[k].point) - toCv(b[k].point)), 1.5);
        EXPECT_GT(refitted.captureQualities[i], 0.0f);
    }
}

TEST(DlibFaceAnalyzerTest, ConcurrentAnalysesAgreeWithSequentialOnes) {
    DlibFaceAnalyzer analyzer;
    std::vector<Image> images;
    for (const auto& path : johnsPhotos()) images.push_back(loadPhoto(path));
    // Keeps the first 16 photos, so each of the four workers gets four.
    images.resize(16);
    std::vector<PixelRect> expected;
    // at(0) throws if a photo yields no face, so the test fails instead of reading past the end.
    for (const Image& image : images) expected.push_back(DetectedFace::detect(image, analyzer).at(0).boundingBox);

    std::vector<std::future<std::vector<PixelRect>>> workers;
    for (int worker = 0; worker < 4; ++worker)
        workers.push_back(std::async(std::launch::async, [&, worker] {
            std::vector<PixelRect> boxes;
            // Worker w analyses images w, w + 4, w + 8 and so on, so its k-th box is compared with
            // expected[w + 4k]. For example, worker 1 takes images 1, 5, 9 and 13.
            for (std::size_t i = worker; i < images.size(); i += 4)
                boxes.push_back(DetectedFace::detect(images[i], analyzer).at(0).boundingBox);
            return boxes;
        }));
    for (int worker = 0; worker < 4; ++worker) {
        const auto boxes = workers[worker].get();
        for (std::size_t k = 0; k < boxes.size(); ++k) EXPECT_EQ(boxes[k], expected[worker + 4 * k]);
    }
}

TEST(DlibFaceAnalyzerTest, AMissingLandmarkModelFailsOnlyOnceThereIsAFace) {
    // The landmark model's path does not exist, yet finding rectangles still succeeds. The
    // analyzer throws FaceAnalysisError only once a face has been found and needs fitting.
    DlibFaceAnalyzer analyzer("/nonexistent/shape_predictor.dat");
    EXPECT_TRUE(analyzer.detectFaceRectangles(loadPhoto(dlibExamples / "faces" / "dogs.jpg")).empty());
    EXPECT_THROW(DetectedFace::detect(webcamClipFrames().front(), analyzer), FaceAnalysisError);
}

}  // namespace
}  // namespace orvanta
