// Five-point alignment on real photos: in the aligned 112 × 112 face the eyes
// sit where the template puts them, as a second face analysis of the aligned
// face confirms.
#include "recognition/face_alignment.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/linux/vision/dlib_face_analyzer.h"
#include "landmarks/landmark_geometry.h"
#include "support/photo_fixtures.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

constexpr int margin = 56;

// The aligned face in the middle of a black 224 × 224 canvas, so the detector
// sees the whole head.
Image onCanvas(const Image& aligned) {
    cv::Mat canvas(aligned.height() + 2 * margin, aligned.width() + 2 * margin, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cv::Mat inner = canvas(cv::Rect(margin, margin, aligned.width(), aligned.height()));
    aligned.mat().copyTo(inner);
    inner.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });  // premultiplied over black
    return Image::fromMat(canvas);
}

void expectEyesOnTheTemplate(DlibFaceAnalyzer& analyzer, const Image& image, const std::string& name) {
    const auto faces = DetectedFace::detect(image, analyzer);
    ASSERT_EQ(faces.size(), 1u) << name;
    const auto aligned = alignFace(faces[0], image);
    ASSERT_TRUE(aligned) << name;
    EXPECT_EQ(aligned->tier, AlignmentTier::fivePoint) << name;
    ASSERT_EQ(aligned->image.size(), cv::Size(112, 112));

    const Image canvas = onCanvas(aligned->image);
    const auto again = DetectedFace::detect(canvas, analyzer);
    ASSERT_EQ(again.size(), 1u) << name << ": the aligned face is still a face";
    const auto eyes = eyeLandmarks(*again[0].landmarks, again[0].imageSize);
    ASSERT_TRUE(eyes);
    for (int i = 0; i < 2; ++i) {
        const cv::Point2d found = toCv((*eyes)[i]) - cv::Point2d(margin, margin);
        EXPECT_LE(cv::norm(found - toCv(eyeTemplate()[i])), 4.0)
            << name << " eye " << i << " at " << found << ", template " << eyeTemplate()[i];
    }
}

TEST(FaceAlignmentPhotoTest, FivePointAlignmentPutsTheEyesOnTheTemplate) {
    DlibFaceAnalyzer analyzer;
    const auto photos = johnsPhotos();
    for (std::size_t i = 0; i < photos.size(); i += 5) expectEyesOnTheTemplate(analyzer, loadPhoto(photos[i]), photos[i]);

    // A camera-sized frame: the webcam clip scaled to 640 × 480.
    cv::Mat frame;
    cv::resize(webcamClipFrames()[20].mat(), frame, {640, 480}, 0, 0, cv::INTER_CUBIC);
    expectEyesOnTheTemplate(analyzer, Image::fromMat(frame), "webcam frame 20");
}

TEST(FaceAlignmentPhotoTest, EveryFaceOfAGroupPhotoAlignsOnFivePoints) {
    DlibFaceAnalyzer analyzer;
    const Image photo = loadPhoto(kphotoalbumDemo / "qt-logo.jpg");
    const auto faces = DetectedFace::detect(photo, analyzer);
    ASSERT_EQ(faces.size(), 3u);
    for (const DetectedFace& face : faces) {
        const auto aligned = alignFace(face, photo);
        ASSERT_TRUE(aligned);
        EXPECT_EQ(aligned->tier, AlignmentTier::fivePoint);
        // The middle of the aligned face is the face: opaque.
        EXPECT_EQ(aligned->image.mat().at<cv::Vec4b>(60, 56)[3], 255);
    }
}

}  // namespace
}  // namespace orvanta
