// The device-rectangle probe on the real Linux face analyzer (dlib faces,
// OpenCV rectangles). Loads the 100 MB shape predictor: kept out of the
// sanitizer build.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "liveness/device_rectangle_detector.h"
#include "platform/linux/vision/dlib_face_analyzer.h"

namespace orvanta {
namespace {

using DeviceRectangleDetector::detect;
using DeviceRectangleDetector::Detection;

// A phone held up to the camera with a printed face on its screen, analysed
// like a scan frame: the face found by the real detector, then the probe.
TEST(DeviceRectangleOnRealAnalyzerTest, FindsThePhoneAroundADetectedFace) {
    const std::string photo = "/usr/share/doc/libdlib19.1/examples/johns/John_Simm/000288_00470387.jpg";
    cv::Mat bgr = cv::imread(photo, cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty()) << "missing fixture photo " << photo;
    cv::Mat faceBgra;
    cv::resize(bgr, bgr, {}, 1.4, 1.4, cv::INTER_CUBIC);
    cv::cvtColor(bgr, faceBgra, cv::COLOR_BGR2BGRA);

    cv::Mat scene(480, 640, CV_8UC4, cv::Scalar(95, 100, 105, 255));
    const cv::Rect phone(200, 40, 240, 420);
    cv::rectangle(scene, phone, cv::Scalar(25, 25, 25, 255), cv::FILLED);
    cv::rectangle(scene, cv::Rect(212, 60, 216, 380), cv::Scalar(230, 232, 235, 255), cv::FILLED);
    faceBgra.copyTo(scene(cv::Rect(cv::Point(215, 145), faceBgra.size())));
    const Image image = Image::fromMat(scene);

    DlibFaceAnalyzer analyzer;
    const std::vector<FaceRectangle> faces = analyzer.detectFaceRectangles(image);
    ASSERT_EQ(faces.size(), 1u);
    const PixelRect faceBox = toPixels(faces[0].normalizedBox, {640, 480});

    Detection d = detect(image, faceBox, analyzer);
    ASSERT_TRUE(d.rectangle.has_value());
    EXPECT_EQ(d.overlapFraction, 1.0);
    EXPECT_NEAR(d.rectangle->width, phone.width, 4);
    EXPECT_NEAR(d.rectangle->height, phone.height, 4);
}

}  // namespace
}  // namespace orvanta
