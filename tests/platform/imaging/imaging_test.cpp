// Imaging on OpenCV: integral crops, warps with a transparent outside and
// antialiased shrinking, stretched resizes, BGR conversion.
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace orvanta {
namespace {

// A gradient image whose every pixel differs from its neighbours.
Image gradient(int width, int height) {
    // Channels are x·7, y·5 and x+y, each modulo 256, with full alpha. Neighbouring columns differ
    // by 7 in blue, so a crop taken from the wrong origin shows up.
    cv::Mat bgra(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(x * 7 % 256), static_cast<uchar>(y * 5 % 256),
                                                 static_cast<uchar>((x + y) % 256), 255);
    return Image::fromMat(bgra);
}

// Mat::at takes row then column, so this helper swaps the arguments into x, y order.
cv::Vec4b pixel(const Image& image, int x, int y) { return image.mat().at<cv::Vec4b>(y, x); }

TEST(ImagingTest, CropGrowsToWholePixelsAndClipsToTheImage) {
    const Image image = gradient(100, 60);
    struct Case {
        PixelRect rect;
        cv::Rect expected;
    };
    // Crops widen outward to whole pixels: 10.4 becomes 10, and 10.4 + 20.2 = 30.6 becomes 31,
    // giving width 21. Parts beyond the image are cut, so −8 … 12 keeps 0 … 12.
    const Case cases[] = {
        {{10.4, 5.6, 20.2, 10.1}, {10, 5, 21, 11}},
        {{-8, -4, 20, 10}, {0, 0, 12, 6}},
        {{90, 50, 30, 30}, {90, 50, 10, 10}},
        {{20, 30, -10, -5}, {10, 25, 10, 5}},  // a negative size is standardised first
    };
    for (const Case& c : cases) {
        const auto crop = cropImage(image, c.rect);
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->size(), c.expected.size());
        EXPECT_EQ(pixel(*crop, 0, 0), pixel(image, c.expected.x, c.expected.y));
        // The crop's first pixel is the source's own memory at the crop origin. The crop is
        // therefore a view, and writes through it reach the source.
        EXPECT_EQ(crop->mat().data, image.mat().ptr(c.expected.y, c.expected.x)) << "shares pixels";
    }
}

TEST(ImagingTest, CropOutsideTheImageOrWithNonNumbersGivesNothing) {
    const Image image = gradient(100, 60);
    // A rect starting at the right edge, one ending at the top-left corner, a NaN coordinate and
    // an empty image each give no crop rather than an empty one.
    EXPECT_FALSE(cropImage(image, {100, 0, 10, 10}));
    EXPECT_FALSE(cropImage(image, {-20, -20, 20, 20}));
    EXPECT_FALSE(cropImage(image, {std::numeric_limits<double>::quiet_NaN(), 0, 10, 10}));
    EXPECT_FALSE(cropImage(Image(), {0, 0, 10, 10}));
}

TEST(ImagingTest, IdentityWarpReproducesTheImage) {
    const Image image = gradient(112, 112);
    const auto warped = warpImage(image, AffineTransform::identity(), {112, 112});
    ASSERT_TRUE(warped);
    // A NORM_INF of zero means no channel of any pixel changed.
    EXPECT_EQ(cv::norm(warped->mat(), image.mat(), cv::NORM_INF), 0);
}

TEST(ImagingTest, WarpLeavesTransparentBlackOutsideTheSource) {
    const Image image = Image::filled(20, 10, {40, 80, 120, 255});
    // A translation by (10, 5) puts the 20 × 10 source at columns 10 to 29 and rows 5 to 14.
    // Points outside it read as zero in every channel, alpha included.
    const auto warped = warpImage(image, {1, 0, 0, 1, 10, 5}, {40, 30});
    ASSERT_TRUE(warped);
    EXPECT_EQ(pixel(*warped, 12, 7), cv::Vec4b(40, 80, 120, 255));
    EXPECT_EQ(pixel(*warped, 29, 14), cv::Vec4b(40, 80, 120, 255));
    for (auto [x, y] : {std::pair{2, 2}, std::pair{35, 20}, std::pair{15, 25}, std::pair{31, 10}})
        EXPECT_EQ(pixel(*warped, x, y), cv::Vec4b(0, 0, 0, 0)) << x << "," << y;
}

TEST(ImagingTest, WarpKeepsPremultipliedColoursWithinAlphaAtTheEdge) {
    const Image white = Image::filled(16, 16, {255, 255, 255, 255});
    const auto warped = warpImage(white, {1.3, 0.2, -0.2, 1.3, 3.4, 2.7}, {32, 32});
    ASSERT_TRUE(warped);
    bool sawPartial = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const cv::Vec4b p = pixel(*warped, x, y);
            // Every colour channel must stay at or below alpha, as premultiplied pixels require,
            // and some edge pixel must have partial alpha.
            for (int c = 0; c < 3; ++c) ASSERT_LE(p[c], p[3]);
            sawPartial = sawPartial || (p[3] > 0 && p[3] < 255);
        }
    EXPECT_TRUE(sawPartial) << "the edge is blended, not cut";
}

TEST(ImagingTest, WarpMapsPointsWherePixelCentresSayTheyGo) {
    // A rotation by 90° about the centre of a 21 × 21 image moves the pixel
    // centred at (15.5, 10.5) to (10.5, 15.5).
    cv::Mat bgra(21, 21, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    bgra.at<cv::Vec4b>(10, 15) = cv::Vec4b(255, 255, 255, 255);
    const AffineTransform rotate{0, 1, -1, 0, 21, 0};  // (x, y) ↦ (21 − y, x)
    const auto warped = warpImage(Image::fromMat(bgra), rotate, {21, 21});
    ASSERT_TRUE(warped);
    // Column 10, row 15 is the pixel centred at (10.5, 15.5), where the rotation sends the white
    // pixel.
    EXPECT_EQ(pixel(*warped, 10, 15), cv::Vec4b(255, 255, 255, 255));
}

TEST(ImagingTest, ShrinkingWarpAveragesInsteadOfAliasing) {
    // A one-pixel checkerboard shrunk to a third must come out mid-grey, not
    // black or white as plain point sampling would give.
    cv::Mat board(300, 300, CV_8UC4);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const uchar v = (x + y) % 2 ? 255 : 0;
            board.at<cv::Vec4b>(y, x) = cv::Vec4b(v, v, v, 255);
        }
    // A scale of one third maps 300 × 300 onto 100 × 100. The sampled region keeps 10 pixels clear
    // of each edge, and a mean near 127.5 with small spread shows the values were averaged.
    const auto warped = warpImage(Image::fromMat(board), {1.0 / 3, 0, 0, 1.0 / 3, 0, 0}, {100, 100});
    ASSERT_TRUE(warped);
    cv::Scalar mean, deviation;
    cv::meanStdDev(warped->mat()(cv::Rect(10, 10, 80, 80)), mean, deviation);
    EXPECT_NEAR(mean[0], 127.5, 10);
    EXPECT_LT(deviation[0], 20);
}

TEST(ImagingTest, WarpRefusesEmptySizesAndCollapsingTransforms) {
    const Image image = gradient(10, 10);
    // A zero width is refused. {1, 1, 1, 1} has determinant 1 · 1 − 1 · 1 = 0 and is refused, as
    // is an infinite coefficient. An empty source instead gives a fully zeroed image of the asked
    // size, checked byte by byte after reshaping to one channel.
    EXPECT_FALSE(warpImage(image, AffineTransform::identity(), {0, 10}));
    EXPECT_FALSE(warpImage(image, {1, 1, 1, 1, 0, 0}, {10, 10}));
    EXPECT_FALSE(warpImage(image, {std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0}, {10, 10}));
    const auto ofNothing = warpImage(Image(), AffineTransform::identity(), {4, 4});
    ASSERT_TRUE(ofNothing);
    EXPECT_EQ(cv::countNonZero(ofNothing->mat().reshape(1)), 0);
}

TEST(ImagingTest, ResizeStretchesWithoutKeepingTheAspectRatio) {
    const Image image = Image::filled(140, 112, {10, 20, 30, 255});
    // Each target size is met exactly whatever the shape of the 140 × 112 source, and the uniform
    // colour survives at the centre.
    for (cv::Size size : {cv::Size(112, 112), cv::Size(300, 50), cv::Size(1, 1)}) {
        const auto resized = resizeImage(image, size);
        ASSERT_TRUE(resized);
        EXPECT_EQ(resized->size(), size);
        EXPECT_EQ(pixel(*resized, size.width / 2, size.height / 2), cv::Vec4b(10, 20, 30, 255));
    }
    EXPECT_FALSE(resizeImage(image, {0, 112}));
    EXPECT_FALSE(resizeImage(Image(), {112, 112}));
}

TEST(ImagingTest, FromBgrMakesOpaqueBgra) {
    const Image fromColour = Image::fromBgr(cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)));
    // cv::Mat takes rows first, so 2 × 3 is 3 wide and 2 high. Grey is copied into all three
    // colour channels, a float image is rejected, and grayscalePixels gives the grey value back.
    EXPECT_EQ(fromColour.size(), cv::Size(3, 2));
    EXPECT_EQ(pixel(fromColour, 2, 1), cv::Vec4b(1, 2, 3, 255));
    const Image fromGrey = Image::fromBgr(cv::Mat(2, 2, CV_8UC1, cv::Scalar(77)));
    EXPECT_EQ(pixel(fromGrey, 0, 0), cv::Vec4b(77, 77, 77, 255));
    EXPECT_THROW(Image::fromBgr(cv::Mat(2, 2, CV_32FC1)), std::invalid_argument);
    EXPECT_EQ(grayscalePixels(fromGrey).at<uchar>(1, 1), 77);
}

}  // namespace
}  // namespace orvanta
