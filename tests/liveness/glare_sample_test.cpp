// Glare measure on synthetic crops and on a real face photo.
#include "liveness/glare_sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>

namespace orvanta {
namespace {

const cv::Scalar white{255, 255, 255, 255};
const cv::Scalar skin{120, 150, 200, 255};  // B, G, R: a warm mid tone, far below the luma gate

Image fill(int width, int height, cv::Scalar bgra) { return Image::filled(width, height, bgra); }

TEST(GlareSampleTest, EmptyImageGivesNothing) {
    EXPECT_FALSE(GlareSample::measure(Image()).has_value());
}

TEST(GlareSampleTest, UniformWhiteIsAllSpecularSpreadOverEveryCell) {
    auto sample = GlareSample::measure(fill(80, 80, white));
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->cropPixelWidth, 80.0);
    EXPECT_EQ(sample->specularFraction, 1.0f);
    EXPECT_EQ(sample->specularClusterRatio, 100.0f / 6400.0f);
}

TEST(GlareSampleTest, NoBrightNeutralPixelsGivesZeros) {
    auto sample = GlareSample::measure(fill(64, 48, skin));
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->cropPixelWidth, 64.0);
    EXPECT_EQ(sample->specularFraction, 0.0f);
    EXPECT_EQ(sample->specularClusterRatio, 0.0f);
}

TEST(GlareSampleTest, TightClusterOfNeutralHighlightsFillsOneCell) {
    cv::Mat pixels(160, 160, CV_8UC4, skin);
    // A 16 x 16 highlight inside the grid cell at row band 2, column band 5 (cells are 20 pixels).
    pixels(cv::Rect(102, 42, 16, 16)).setTo(cv::Scalar(245, 248, 250, 255));
    auto sample = GlareSample::measure(Image::fromMat(pixels));
    ASSERT_TRUE(sample.has_value());
    EXPECT_FLOAT_EQ(sample->specularFraction, 256.0f / (160.0f * 160.0f));
    EXPECT_EQ(sample->specularClusterRatio, 1.0f);
}

TEST(GlareSampleTest, ScatteredHighlightsHaveALowClusterRatio) {
    cv::Mat pixels(160, 160, CV_8UC4, skin);
    for (int band = 0; band < 8; ++band) {
        pixels(cv::Rect(20 * band + 5, 20 * band + 5, 4, 4)).setTo(white);
    }
    auto sample = GlareSample::measure(Image::fromMat(pixels));
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->specularClusterRatio, 16.0f / 128.0f);
}

TEST(GlareSampleTest, ColouredHighlightsDoNotCount) {
    // Pixels above the luma gate that each fail a chroma test (B, G, R order).
    const cv::Scalar colours[] = {
        {200, 255, 255, 255},  // pale yellow: Y about 248.7, Cb about 27.5 below neutral
        {228, 228, 255, 255},  // pale pink: Cr about 13.5 above neutral
        {210, 255, 210, 255},  // pale green: both chroma values low
        {255, 245, 225, 255},  // pale sky blue: Cr about 10.8 below neutral
    };
    for (const cv::Scalar& colour : colours) {
        auto sample = GlareSample::measure(fill(40, 40, colour));
        ASSERT_TRUE(sample.has_value());
        EXPECT_EQ(sample->specularFraction, 0.0f) << colour;
        EXPECT_EQ(sample->specularClusterRatio, 0.0f) << colour;
    }
}

TEST(GlareSampleTest, ChromaGatesSitTenFromNeutral) {
    struct Case {
        cv::Scalar bgra;
        float specularFraction;
    };
    // With R = G, Cb is 128 + (B - R) / 2; with G = B, Cr is 128 + (R - G) / 2.
    const Case cases[] = {
        {{253, 235, 235, 255}, 1.0f},  // Cb 9 above neutral
        {{255, 233, 233, 255}, 0.0f},  // Cb 11 above neutral, Y about 235.5
        {{235, 235, 253, 255}, 1.0f},  // Cr 9 above neutral
        {{229, 229, 251, 255}, 0.0f},  // Cr 11 above neutral, Y about 235.6
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlareSample::measure(fill(10, 10, c.bgra))->specularFraction, c.specularFraction) << c.bgra;
    }
}

TEST(GlareSampleTest, LumaGateSitsAt235) {
    EXPECT_EQ(GlareSample::measure(fill(10, 10, {236, 236, 236, 255}))->specularFraction, 1.0f);
    // Neutral 235 gives a luma of exactly 235 in 32-bit floats, which passes.
    EXPECT_EQ(GlareSample::measure(fill(10, 10, {235, 235, 235, 255}))->specularFraction, 1.0f);
    EXPECT_EQ(GlareSample::measure(fill(10, 10, {234, 234, 234, 255}))->specularFraction, 0.0f);
}

TEST(GlareSampleTest, ReadsPremultipliedBytesAsStored) {
    // Half-transparent white, premultiplied: the stored colour is mid grey.
    EXPECT_EQ(GlareSample::measure(fill(10, 10, {128, 128, 128, 128}))->specularFraction, 0.0f);
}

TEST(GlareSampleTest, FivePixelWideImageUsesColumnBandsZeroOneThreeFourSix) {
    std::set<int> bands;
    for (int k = 0; k < 5; ++k) bands.insert(GlareSample::gridCell(0, k, 5, 1));
    EXPECT_EQ(bands, (std::set<int>{0, 1, 3, 4, 6}));

    // Each column in a cell of its own.
    auto sample = GlareSample::measure(fill(5, 1, white));
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->cropPixelWidth, 5.0);
    EXPECT_EQ(sample->specularClusterRatio, 1.0f / 5.0f);
}

TEST(GlareSampleTest, GridBandsStopAtSeven) {
    EXPECT_EQ(GlareSample::gridCell(0, 0, 80, 80), 0);
    EXPECT_EQ(GlareSample::gridCell(79, 79, 80, 80), 63);
    EXPECT_EQ(GlareSample::gridCell(10, 9, 80, 80), 8);
    EXPECT_EQ(GlareSample::gridCell(2, 0, 3, 3), 40);   // floor(16 / 3) = 5
}

TEST(GlareSampleTest, MeasuresACropThatSharesALargerImage) {
    cv::Mat pixels(96, 96, CV_8UC4, skin);
    pixels(cv::Rect(48, 48, 48, 48)).setTo(white);
    Image crop = Image::fromMat(pixels).cropped(cv::Rect(24, 24, 48, 48));
    auto sample = GlareSample::measure(crop);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->cropPixelWidth, 48.0);
    EXPECT_EQ(sample->specularFraction, 0.25f);
    // The white quarter covers the 16 lower-right cells evenly.
    EXPECT_EQ(sample->specularClusterRatio, 1.0f / 16.0f);
}

class GlareOnPhotoTest : public ::testing::Test {
protected:
    static Image loadPhoto(const std::string& path) {
        cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
        if (bgr.empty()) return Image();
        cv::Mat bgra;
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        return Image::fromMat(bgra);
    }
    const std::string photo = "/usr/share/doc/libdlib19.1/examples/johns/John_Simm/000288_00470387.jpg";
};

TEST_F(GlareOnPhotoTest, RealFaceHasLittleGlareAndAReflectionRaisesIt) {
    Image face = loadPhoto(photo);
    ASSERT_FALSE(face.isEmpty()) << "missing fixture photo " << photo;

    auto plain = GlareSample::measure(face);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->cropPixelWidth, static_cast<double>(face.width()));
    EXPECT_LT(plain->specularFraction, 0.01f);

    // The same photo with a screen reflection: a bright neutral patch on one cheek.
    cv::Mat reflected = face.mat().clone();
    cv::ellipse(reflected, cv::Point(face.width() / 3, face.height() / 2), cv::Size(12, 9), 0, 0, 360,
                cv::Scalar(250, 252, 253, 255), cv::FILLED);
    auto glossy = GlareSample::measure(Image::fromMat(reflected));
    ASSERT_TRUE(glossy.has_value());
    EXPECT_GT(glossy->specularFraction, plain->specularFraction + 0.01f);
    EXPECT_GT(glossy->specularClusterRatio, 0.3f);
}

}  // namespace
}  // namespace orvanta
