// The brightness sample on synthetic images: the face rectangle scaled into
// the 160-pixel-wide copy, clipped and rounded outwards, the split into upper
// and lower half, and the cases that answer nothing.
#include "unlock/frame_luma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unlock/frame_luma_printing.h"

namespace orvanta {
namespace {

float greyLuma(int grey) {
    const float g = static_cast<float>(grey);
    return 0.299f * g + 0.587f * g + 0.114f * g;
}

// The grey of pixel (i, j) of the 160 × 90 copy of the pattern image below.
int patternGrey(int i, int j) { return (7 * j + 3 * i) % 256; }

// A 640 × 360 image made of 4 × 4 blocks of one grey each, so that its
// 160 × 90 copy holds exactly patternGrey(i, j) at (i, j).
Image patternImage() {
    cv::Mat pixels(360, 640, CV_8UC4);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const auto g = static_cast<std::uint8_t>(patternGrey(x / 4, y / 4));
            pixels.at<cv::Vec4b>(y, x) = {g, g, g, 255};
        }
    return Image::fromMat(pixels);
}

struct Means {
    double face = 0, background = 0, top = 0, bottom = 0;
    int faceCount = 0, topCount = 0, bottomCount = 0, backgroundCount = 0;
};

// The means of the pattern's copy for the face pixels x0 ≤ i < x1, y0 ≤ j < y1, counted here on their own.
Means patternMeans(int x0, int y0, int x1, int y1, int yMid) {
    Means m;
    for (int j = 0; j < 90; ++j)
        for (int i = 0; i < 160; ++i) {
            const double y = greyLuma(patternGrey(i, j));
            if (x0 <= i && i < x1 && y0 <= j && j < y1) {
                m.face += y;
                ++m.faceCount;
                if (j < yMid) {
                    m.top += y;
                    ++m.topCount;
                } else {
                    m.bottom += y;
                    ++m.bottomCount;
                }
            } else {
                m.background += y;
                ++m.backgroundCount;
            }
        }
    m.face /= m.faceCount;
    m.background /= m.backgroundCount;
    m.top /= m.topCount;
    m.bottom /= m.bottomCount;
    return m;
}

TEST(FrameLumaTest, FaceRectangleIsScaledIntoTheCopyAndRoundedOutwards) {
    // (160, 90, 320, 180) becomes (40, 22.5, 80, 45) in the 160 × 90 copy,
    // rounded out to (40, 22, 80, 46): 3,680 face pixels, the halves split at row 45.
    const auto sample = FrameLuma::sample(patternImage(), {160, 90, 320, 180});
    ASSERT_TRUE(sample.has_value());
    const Means expected = patternMeans(40, 22, 120, 68, 45);
    ASSERT_EQ(expected.faceCount, 3680);
    EXPECT_FLOAT_EQ(sample->faceFraction, 3680.0f / (160.0f * 90.0f));
    EXPECT_NEAR(sample->face, expected.face, 1e-3);
    EXPECT_NEAR(sample->background, expected.background, 1e-3);
    EXPECT_NEAR(sample->faceTop, expected.top, 1e-3);
    EXPECT_NEAR(sample->faceBottom, expected.bottom, 1e-3);
    // The halves differ in this pattern, so a wrong split would show.
    EXPECT_GT(std::abs(sample->faceTop - sample->faceBottom), 1.0f);
}

TEST(FrameLumaTest, UniformGreyImageGivesItsGreyEverywhere) {
    const auto sample = FrameLuma::sample(Image::filled(640, 360, cv::Scalar(100, 100, 100, 255)), {160, 90, 320, 180});
    ASSERT_TRUE(sample.has_value());
    EXPECT_NEAR(sample->face, 100.0f, 1e-3);
    EXPECT_NEAR(sample->background, 100.0f, 1e-3);
    EXPECT_NEAR(sample->faceTop, 100.0f, 1e-3);
    EXPECT_NEAR(sample->faceBottom, 100.0f, 1e-3);
}

TEST(FrameLumaTest, WeighsTheColourChannelsByTheStandardLumaWeights) {
    // Pure red, green and blue faces on black: 0.299, 0.587 and 0.114 of 255.
    const struct {
        cv::Scalar bgra;
        float luma;
    } cases[] = {{{0, 0, 255, 255}, 0.299f * 255}, {{0, 255, 0, 255}, 0.587f * 255}, {{255, 0, 0, 255}, 0.114f * 255}};
    for (const auto& c : cases) {
        cv::Mat pixels(360, 640, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        pixels(cv::Rect(160, 88, 320, 184)).setTo(c.bgra);
        const auto sample = FrameLuma::sample(Image::fromMat(pixels), {160, 88, 320, 184});
        ASSERT_TRUE(sample.has_value());
        EXPECT_NEAR(sample->face, c.luma, 1e-3);
        EXPECT_NEAR(sample->background, 0.0f, 1e-3);
    }
}

TEST(FrameLumaTest, FaceReachingOverTheEdgeIsClippedToTheImage) {
    // (−100, −100, 200, 200) → (−25, −25, 50, 50) in the copy → (0, 0, 25, 25).
    const auto sample = FrameLuma::sample(patternImage(), {-100, -100, 200, 200});
    ASSERT_TRUE(sample.has_value());
    EXPECT_FLOAT_EQ(sample->faceFraction, 625.0f / (160.0f * 90.0f));
    EXPECT_NEAR(sample->face, patternMeans(0, 0, 25, 25, 12).face, 1e-3);
}

TEST(FrameLumaTest, CopyOfANarrowImageIsStretchedTo160Wide) {
    // 80 × 60 → 160 × 120: a face of (20, 15, 40, 30) is (40, 30, 80, 60), a quarter of the copy.
    const auto sample = FrameLuma::sample(Image::filled(80, 60, cv::Scalar(50, 50, 50, 255)), {20, 15, 40, 30});
    ASSERT_TRUE(sample.has_value());
    EXPECT_FLOAT_EQ(sample->faceFraction, 0.25f);
}

TEST(FrameLumaTest, AnswersNothingWhenTheFaceCannotBeMeasured) {
    const Image grey = Image::filled(640, 360, cv::Scalar(100, 100, 100, 255));
    const struct {
        std::string what;
        Image image;
        PixelRect face;
    } cases[] = {
        {"empty image", Image(), {0, 0, 10, 10}},
        {"face entirely outside the image", grey, {700, 400, 100, 100}},
        {"face touching the image only along an edge", grey, {640, 0, 100, 100}},
        {"face covering the whole image", grey, {0, 0, 640, 360}},
        {"face 1 pixel high in the copy", grey, {160, 40, 320, 4}},
        {"face 1 pixel wide in the copy", grey, {160, 90, 4, 180}},
        {"image whose copy is 1 row high", Image::filled(640, 2, cv::Scalar(100, 100, 100, 255)), {0, 0, 320, 2}},
        {"face of no number", grey, {std::nan(""), 90, 320, 180}},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameLuma::sample(c.image, c.face), std::nullopt) << c.what;
}

TEST(FrameLumaTest, RoundingOutwardsRescuesAFaceStraddlingTwoRows) {
    // 4 image rows from row 42 are rows 10.5 to 11.5 of the copy: rounded out to 10 to 12, 2 rows.
    const auto sample = FrameLuma::sample(patternImage(), {160, 42, 320, 4});
    ASSERT_TRUE(sample.has_value());
    EXPECT_FLOAT_EQ(sample->faceFraction, 160.0f / (160.0f * 90.0f));
    EXPECT_NEAR(sample->faceTop, patternMeans(40, 10, 120, 12, 11).top, 1e-3);
    EXPECT_NEAR(sample->faceBottom, patternMeans(40, 10, 120, 12, 11).bottom, 1e-3);
}

TEST(FrameLumaTest, NegativeSizedFaceIsStandardised) {
    EXPECT_EQ(FrameLuma::sample(patternImage(), {480, 270, -320, -180}),
              FrameLuma::sample(patternImage(), {160, 90, 320, 180}));
}

}  // namespace
}  // namespace orvanta
