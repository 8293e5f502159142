// Faces far from the camera: dlib's portraits and kphotoalbum's webcam clip
// shrunk until the face is about 40 pixels wide in a 640 × 360 frame are
// found, with landmarks that fit them, and frames of a dark room are found at
// least as often as by the detector at the image's own size alone; photos
// without people give no face.
#include "platform/linux/vision/dlib_face_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "landmarks/landmark_geometry.h"
#include "recognition/detected_face.h"
#include "support/photo_fixtures.h"
#include "support/small_face_frames.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;
using SmallFaceSearch = DlibFaceAnalyzer::SmallFaceSearch;

double overlap(const PixelRect& a, const PixelRect& b) {
    const cv::Rect2d ra(a.x, a.y, a.width, a.height), rb(b.x, b.y, b.width, b.height);
    const double common = (ra & rb).area();
    return common / (ra.area() + rb.area() - common);
}

// The face of `faces` on `truth`, if one is.
std::optional<DetectedFace> faceOn(const std::vector<DetectedFace>& faces, const PixelRect& truth) {
    for (const DetectedFace& face : faces)
        if (overlap(face.boundingBox, truth) > 0.3) return face;
    return std::nullopt;
}

PixelPoint centre(const DetectedFace& face, FaceLandmarkFeature feature) {
    return *LandmarkGeometry::centroid(*face.landmarks->region(feature), face.imageSize);
}

// Ten portraits spread over dlib's 55 `johns` photos, with their face boxes
// as found at full size.
std::vector<FramedFace> portraits(DlibFaceAnalyzer& analyzer) {
    const auto paths = johnsPhotos();
    std::vector<FramedFace> chosen;
    for (std::size_t i = 0; i < 10; ++i) {
        const Image photo = loadPhoto(paths[i * paths.size() / 10]);
        chosen.push_back({photo, DetectedFace::detect(photo, analyzer).at(0).boundingBox});
    }
    return chosen;
}

TEST(SmallFaceDetectionTest, FindsPortraitFacesDownToFortyPixelsWide) {
    DlibFaceAnalyzer analyzer;
    const auto photos = portraits(analyzer);
    struct Case {
        double width;
        int atLeast;
    };
    for (const Case& c : {Case{60, 10}, Case{50, 9}, Case{44, 9}, Case{40, 9}}) {
        int found = 0;
        for (const FramedFace& photo : photos) {
            const FramedFace framed = portraitInFrame(photo.frame, photo.face, c.width);
            found += faceOn(DetectedFace::detect(framed.frame, analyzer), framed.face).has_value();
        }
        EXPECT_GE(found, c.atLeast) << "portraits with the face " << c.width << " px wide";
    }
}

TEST(SmallFaceDetectionTest, FindsTheFaceInEveryWebcamFrameShrunkToFortyOnePixels) {
    DlibFaceAnalyzer analyzer;
    const auto frames = webcamClipFrames();
    const double clipFaceWidth = DetectedFace::detect(frames.front(), analyzer).at(0).boundingBox.width;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto faces = DetectedFace::detect(webcamFrameWithFaceWidth(frames[i], clipFaceWidth, 41), analyzer);
        ASSERT_EQ(faces.size(), 1u) << "frame " << i;
        EXPECT_NEAR(faces[0].boundingBox.width, 41, 8) << "frame " << i;
        EXPECT_NEAR(faces[0].boundingBox.x + faces[0].boundingBox.width / 2, analysisWidth / 2.0, 20) << "frame " << i;
    }
}

TEST(SmallFaceDetectionTest, LandmarksOfAFortyPixelFaceFollowTheFullSizeOnes) {
    // The eyes, nose and mouth of a portrait shrunk to a 40-pixel face sit where
    // the full-size fit puts them, shrunk alike; so do those of a rectangle
    // found elsewhere and fitted again.
    DlibFaceAnalyzer analyzer;
    const Image photo = loadPhoto(johnsPhotos().front());
    const DetectedFace full = DetectedFace::detect(photo, analyzer).at(0);
    const FramedFace framed = portraitInFrame(photo, full.boundingBox, 40);
    const double scale = framed.face.width / full.boundingBox.width;

    auto rectangles = analyzer.detectFaceRectangles(framed.frame);
    ASSERT_EQ(rectangles.size(), 1u);
    const FaceDetails reused = analyzer.analyzeFaces(framed.frame, rectangles);
    rectangles[0].backendState.reset();
    const FaceDetails refitted = analyzer.analyzeFaces(framed.frame, rectangles);
    const auto small = DetectedFace::detect(framed.frame, analyzer).at(0);
    ASSERT_TRUE(small.yaw && small.pitch && small.roll);

    for (const auto& landmarks : {reused.landmarks.at(0), refitted.landmarks.at(0)}) {
        ASSERT_TRUE(landmarks);
        DetectedFace fitted = small;
        fitted.landmarks = landmarks;
        for (FaceLandmarkFeature feature : {FaceLandmarkFeature::leftPupil, FaceLandmarkFeature::rightPupil,
                                            FaceLandmarkFeature::nose, FaceLandmarkFeature::outerLips}) {
            const PixelPoint expected{(centre(full, feature).x - full.boundingBox.x) * scale + framed.face.x,
                                      (centre(full, feature).y - full.boundingBox.y) * scale + framed.face.y};
            const PixelPoint got = centre(fitted, feature);
            EXPECT_LT(std::hypot(got.x - expected.x, got.y - expected.y), 0.08 * framed.face.width)
                << "feature " << static_cast<int>(feature) << " at " << got << ", expected " << expected;
        }
    }
    EXPECT_GT(refitted.captureQualities.at(0), 0.0f);
}

TEST(SmallFaceDetectionTest, FindsFacesInDarkFramesAtLeastAsOftenAsTheFullSizeSearchAlone) {
    // The webcam clip framed as at a laptop, at 12 % brightness with noise.
    DlibFaceAnalyzer analyzer;
    DlibFaceAnalyzer fullSizeOnly(DlibFaceAnalyzer::defaultShapePredictorPath, SmallFaceSearch::off);
    const auto frames = webcamClipFrames();
    int found = 0, foundAtFullSize = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Image dark = darkened(laptopFramed(frames[i]), static_cast<unsigned>(i));
        found += !DetectedFace::detect(dark, analyzer).empty();
        foundAtFullSize += !DetectedFace::detect(dark, fullSizeOnly).empty();
    }
    EXPECT_GE(found, foundAtFullSize);
    EXPECT_GE(found, 65) << "of " << frames.size() << " dark frames";
}

TEST(SmallFaceDetectionTest, FindsNoFaceInPhotosWithoutPeopleAtTheAnalysisSize) {
    // The search counts faces from a lower detector score than the first look;
    // photos of animals, landscapes and a sunset still give none.
    DlibFaceAnalyzer analyzer;
    for (const char* name : {"blackie.jpg", "donna.jpg", "donna_2.jpg", "grand_canyon_3.jpg", "skagen.jpg",
                             "skagen_2.jpg", "snow.jpg", "spiff.jpg", "spiff_2.jpg", "sunset.jpg"}) {
        const Image photo = loadPhoto(kphotoalbumDemo / name);
        const double scale = 640.0 / std::max(photo.width(), photo.height());
        cv::Mat analysed;
        cv::resize(photo.mat(), analysed, {}, scale, scale, cv::INTER_AREA);
        EXPECT_TRUE(analyzer.detectFaceRectangles(Image::fromMat(analysed)).empty()) << name;
    }
}

TEST(SmallFaceDetectionTest, WithoutTheSearchAFortyPixelFaceIsLost) {
    // What the search adds: the detector at the frame's own size misses them.
    DlibFaceAnalyzer fullSizeOnly(DlibFaceAnalyzer::defaultShapePredictorPath, SmallFaceSearch::off);
    const auto photos = portraits(fullSizeOnly);
    int found = 0;
    for (const FramedFace& photo : photos) {
        const FramedFace framed = portraitInFrame(photo.frame, photo.face, 40);
        found += faceOn(DetectedFace::detect(framed.frame, fullSizeOnly), framed.face).has_value();
    }
    EXPECT_LE(found, 1);
}

}  // namespace
}  // namespace orvanta
