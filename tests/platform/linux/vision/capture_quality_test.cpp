// Capture quality: each measure pulls the score the right way, and it stays in 0…1.
#include "platform/linux/vision/capture_quality.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace orvanta {
namespace {

TEST(CaptureQualityTest, ASharpLargeConfidentFaceScoresOne) {
    // With each measure at the level this test calls best, the score reaches exactly 1, its upper
    // bound.
    EXPECT_FLOAT_EQ(captureQuality({1.5, 200, 160}), 1.0f);
}

TEST(CaptureQualityTest, EachMeasureLowersTheScore) {
    const float best = captureQuality({1.5, 200, 160});
    EXPECT_LT(captureQuality({0.0, 200, 160}), best);
    EXPECT_LT(captureQuality({1.5, 30, 160}), best);
    EXPECT_LT(captureQuality({1.5, 200, 60}), best);
    // An absent first measure scores the same as a zero.
    EXPECT_FLOAT_EQ(captureQuality({std::nullopt, 200, 160}), captureQuality({0.0, 200, 160}));
}

TEST(CaptureQualityTest, SmearedOrTinyFacesScoreNothing) {
    // Each case drives one measure low enough, or to NaN, to zero the whole score even though the
    // other measures are good.
    EXPECT_EQ(captureQuality({2.0, 5, 200}), 0.0f);
    EXPECT_EQ(captureQuality({2.0, 200, 30}), 0.0f);
    EXPECT_EQ(captureQuality({2.0, std::nan(""), 200}), 0.0f);
}

TEST(CaptureQualityTest, SharpnessDropsWithBlurAndIgnoresBoxesOutsideTheImage) {
    cv::Mat noise(200, 200, CV_8UC1);
    cv::randu(noise, 0, 255);
    cv::Mat blurred;
    cv::GaussianBlur(noise, blurred, {0, 0}, 4);
    const cv::Rect2d box(20, 20, 150, 150);
    // Random noise is full of fine detail. A Gaussian blur with sigma 4 must cut the measured
    // sharpness by more than a factor of ten.
    EXPECT_GT(faceSharpness(noise, box), 10 * faceSharpness(blurred, box));
    // A box that lies wholly outside the 200×200 image, or one with a NaN coordinate, scores 0
    // instead of failing.
    EXPECT_EQ(faceSharpness(noise, {300, 300, 50, 50}), 0);
    EXPECT_EQ(faceSharpness(noise, {std::nan(""), 0, 50, 50}), 0);
}

}  // namespace
}  // namespace orvanta
