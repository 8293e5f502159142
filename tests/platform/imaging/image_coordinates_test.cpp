// Normalised (bottom-left) and pixel (top-left) image coordinates: the one
// pair of conversions between them, standardised boxes, the OpenCV boundary.
#include "platform/imaging/image_coordinates.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvanta {
namespace {

// Pixel values run to hundreds, so this tolerance is looser than the 1e-12 used for normalised
// boxes. Streaming the rect names the failing value in the message.
void expectNear(const PixelRect& actual, const PixelRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << actual;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << actual;
}

void expectNear(const NormalizedRect& actual, const NormalizedRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << actual;
    EXPECT_NEAR(actual.width, expected.width, 1e-12) << actual;
    EXPECT_NEAR(actual.height, expected.height, 1e-12) << actual;
}

// Holds one box in both spaces for one image size, so the same table checks both conversion
// directions.
struct BoxCase {
    NormalizedRect normalized;
    cv::Size2d imageSize;
    PixelRect pixels;
};

// Boxes of positive size, converted either way.
const BoxCase boxCases[] = {
    // y = (1 − 0.5) · 480 − 0.25 · 480
    {{0.25, 0.5, 0.5, 0.25}, {640, 480}, {160, 120, 320, 120}},
    {{0, 0, 1, 1}, {640, 360}, {0, 0, 640, 360}},
    // A box at the bottom-left corner of the normalised space lies at the bottom of the picture.
    {{0, 0, 0.25, 0.5}, {100, 200}, {0, 100, 25, 100}},
    // Touching the top edge: pixel row 0.
    {{0.5, 0.75, 0.5, 0.25}, {100, 100}, {50, 0, 50, 25}},
    {{0.1, 0.2, 0, 0}, {50, 50}, {5, 40, 0, 0}},
};

// Traced for the bottom-left case, {0, 0, 0.25, 0.5} in a 100 × 200 image: x = 0, width = 25,
// height = 0.5 · 200 = 100, and y = (1 − 0) · 200 − 100 = 100.
TEST(ImageCoordinatesTest, NormalizedBoxesBecomePixelBoxesWithTheOriginAtTheTop) {
    for (const BoxCase& c : boxCases) {
        SCOPED_TRACE(::testing::Message() << c.normalized);
        expectNear(toPixels(c.normalized, c.imageSize), c.pixels);
    }
}

// The reverse direction must give back each normalised box, the zero-size one included: y = 1 −
// (40 + 0) / 50 = 0.2.
TEST(ImageCoordinatesTest, PixelBoxesBecomeNormalizedBoxesWithTheOriginAtTheBottom) {
    for (const BoxCase& c : boxCases) {
        SCOPED_TRACE(::testing::Message() << c.pixels);
        expectNear(toNormalized(c.pixels, c.imageSize), c.normalized);
    }
}

// Uses exact equality rather than a tolerance, because these fractions and sizes convert without
// rounding.
TEST(ImageCoordinatesTest, TheExampleBoxConvertsExactly) {
    EXPECT_EQ(toPixels(NormalizedRect{0.25, 0.5, 0.5, 0.25}, {640, 480}), (PixelRect{160, 120, 320, 120}));
}

TEST(ImageCoordinatesTest, BoxesOfNegativeSizeAreStandardisedBeforeConverting) {
    const cv::Size2d size(100, 100);
    // The same box as (0.25, 0, 0.25, 0.5) and as pixels (25, 50, 25, 50), given from other corners.
    for (const NormalizedRect& box : {NormalizedRect{0.5, 0.5, -0.25, -0.5}, NormalizedRect{0.25, 0.5, 0.25, -0.5},
                                      NormalizedRect{0.5, 0, -0.25, 0.5}}) {
        SCOPED_TRACE(::testing::Message() << box);
        expectNear(toPixels(box, size), {25, 50, 25, 50});
    }
    // Traced: {50, 100, −25, −50} standardises to {25, 50, 25, 50}. Then y = 1 − (50 + 50) / 100 =
    // 0 and height = 50 / 100 = 0.5.
    for (const PixelRect& box :
         {PixelRect{50, 100, -25, -50}, PixelRect{25, 100, 25, -50}, PixelRect{50, 50, -25, 50}}) {
        SCOPED_TRACE(::testing::Message() << box);
        expectNear(toNormalized(box, size), {0.25, 0, 0.25, 0.5});
    }
}

TEST(ImageCoordinatesTest, StandardizedMovesTheOriginToTheOppositeEdge) {
    // A negative width or height moves the origin by that amount and keeps the absolute size: 20 −
    // 10 = 10 and 30 − 5 = 25. A box of positive size is left as it is.
    EXPECT_EQ((PixelRect{20, 30, -10, -5}.standardized()), (PixelRect{10, 25, 10, 5}));
    EXPECT_EQ((PixelRect{20, 30, 10, 5}.standardized()), (PixelRect{20, 30, 10, 5}));
    EXPECT_EQ((NormalizedRect{0.5, 0.5, -0.25, 0.25}.standardized()), (NormalizedRect{0.25, 0.5, 0.25, 0.25}));
}

TEST(ImageCoordinatesTest, PointsKeepXAndFlipYAgainstTheHeight) {
    const cv::Size2d size(640, 480);
    struct Case {
        NormalizedPoint normalized;
        PixelPoint pixels;
    };
    // Only y flips. Pixel y = (1 − ny) · height, so 0.75 gives 0.25 · 480 = 120, while pixel x is
    // nx · width.
    const Case cases[] = {
        {{0, 0}, {0, 480}},          // bottom-left corner
        {{1, 1}, {640, 0}},          // top-right corner
        {{0.5, 0.75}, {320, 120}},
        {{0.25, 0.5}, {160, 240}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toPixels(c.normalized, size), c.pixels) << c.normalized;
        EXPECT_EQ(toNormalized(c.pixels, size), c.normalized) << c.pixels;
    }
}

TEST(ImageCoordinatesTest, ConvertingThereAndBackGivesTheSameCoordinates) {
    // An odd height and uneven fractions make the round trip inexact in floating point, so it is
    // compared within a tolerance.
    const cv::Size2d size(1280, 721);
    const NormalizedRect box{0.137, 0.291, 0.4, 0.33};
    expectNear(toNormalized(toPixels(box, size), size), box);
    const PixelPoint point{17.25, 600.5};
    const PixelPoint back = toPixels(toNormalized(point, size), size);
    EXPECT_NEAR(back.x, point.x, 1e-9);
    EXPECT_NEAR(back.y, point.y, 1e-9);
}

TEST(ImageCoordinatesTest, CentreAndArea) {
    // centre is the origin plus half the size, 0.2 + 0.25 and 0.4 + 0.1. area is width times
    // height, 20 · 4 and 0.5 · 0.25.
    EXPECT_EQ((NormalizedRect{0.2, 0.4, 0.5, 0.2}.centre()), (NormalizedPoint{0.45, 0.5}));
    EXPECT_EQ((PixelRect{5, 5, 20, 4}.area()), 80);
    EXPECT_EQ((NormalizedRect{0.5, 0.5, 0.5, 0.25}.area()), 0.125);
}

TEST(ImageCoordinatesTest, PixelCoordinatesCrossTheOpenCvBoundaryUnchanged) {
    // Pixel rects and points map field for field to the OpenCV types and back, with no flip or
    // scaling.
    const PixelRect box{1.5, 2.5, 30, 40};
    EXPECT_EQ(toCv(box), cv::Rect2d(1.5, 2.5, 30, 40));
    EXPECT_EQ(pixelRectFromCv(toCv(box)), box);
    EXPECT_EQ(toCv(PixelPoint{3, 4}), cv::Point2d(3, 4));
    EXPECT_EQ(pixelPointFromCv({3, 4}), (PixelPoint{3, 4}));
}

TEST(ImageCoordinatesTest, PrintsNameTheSpace) {
    // Each printed value is prefixed by its space, normalized or pixels.
    std::ostringstream out;
    out << NormalizedRect{0.25, 0.5, 0.5, 0.25} << " " << PixelPoint{3, 4};
    EXPECT_EQ(out.str(), "normalized(0.25, 0.5, 0.5, 0.25) pixels(3, 4)");
}

}  // namespace
}  // namespace orvanta
