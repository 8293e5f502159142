// Choosing the device rectangle around a face: overlap first, then area, then detection order.
#include <gtest/gtest.h>

#include "liveness/device_rectangle_detector.h"

namespace orvanta {
namespace {

using DeviceRectangleDetector::choose;
using DeviceRectangleDetector::Detection;

// The face spans x 100..200 and y 100..200, an area of 10000, so each overlap fraction below is
// the covered area divided by 10000.
const PixelRect faceBox{100, 100, 100, 100};

TEST(DeviceRectangleChoiceTest, NoRectanglesGiveNothing) {
    // An empty list gives a default Detection, with neither a rectangle nor a fraction.
    EXPECT_EQ(choose({}, faceBox), Detection{});
}

// Worked case for the winner: (150, 80, 200, 300) spans x 150..350 and y 80..380, so it covers x
// 150..200 and y 100..200 of the face, 5000 of 10000, giving 0.5.
TEST(DeviceRectangleChoiceTest, LargestOverlapWins) {
    const std::vector<PixelRect> rects = {
        {0, 0, 120, 120},     // covers 20 x 20 of the face: 0.04
        {150, 80, 200, 300},  // covers 50 x 100: 0.5
        {90, 90, 40, 40},     // covers 30 x 30: 0.09
    };
    Detection d = choose(rects, faceBox);
    EXPECT_EQ(d.rectangle, rects[1]);
    ASSERT_TRUE(d.overlapFraction.has_value());
    EXPECT_DOUBLE_EQ(*d.overlapFraction, 0.5);
}

// The rectangle spans x 60..240 and y 40..360 and holds the whole face, so the fraction is
// measured against the face box (1.0), not against the rectangle's own area.
TEST(DeviceRectangleChoiceTest, RectangleAroundTheFaceCoversItAll) {
    Detection d = choose({{60, 40, 180, 320}}, faceBox);
    EXPECT_EQ(d.overlapFraction, 1.0);
}

// All three hold the whole face, so the tie on 1.0 is broken by area: 40000, 160000 and 14400
// square pixels, and the second wins.
TEST(DeviceRectangleChoiceTest, EqualOverlapPrefersTheLargerRectangle) {
    const std::vector<PixelRect> rects = {{50, 50, 200, 200}, {0, 0, 400, 400}, {90, 90, 120, 120}};
    Detection d = choose(rects, faceBox);
    EXPECT_EQ(d.rectangle, rects[1]);
    EXPECT_EQ(d.overlapFraction, 1.0);
}

TEST(DeviceRectangleChoiceTest, EqualOverlapAndAreaKeepsTheEarlierRectangle) {
    const std::vector<PixelRect> rects = {{300, 0, 50, 80}, {0, 300, 80, 50}, {400, 400, 40, 100}};
    Detection d = choose(rects, faceBox);  // none touches the face: all overlap 0, all 4000 square pixels
    EXPECT_EQ(d.rectangle, rects[0]);
    EXPECT_EQ(d.overlapFraction, 0.0);
}

// The rectangle starts at x 200, where the face ends; the shared edge has no width, so the overlap
// is 0.
TEST(DeviceRectangleChoiceTest, TouchingEdgesOverlapZero) {
    const std::vector<PixelRect> rects = {{200, 100, 50, 50}};
    EXPECT_EQ(choose(rects, faceBox).overlapFraction, 0.0);
}

// With no face area (zero width, zero height or NaN) no fraction is given and the choice falls to
// area: 100, 900 and 900, where the tie keeps rects[1] as the earlier one.
TEST(DeviceRectangleChoiceTest, FaceWithoutAreaGivesTheLargestAndNoFraction) {
    const std::vector<PixelRect> rects = {{0, 0, 10, 10}, {0, 0, 30, 30}, {50, 50, 30, 30}};
    for (const PixelRect& flat : {PixelRect{100, 100, 0, 50}, PixelRect{100, 100, 50, 0},
                                  PixelRect{100, 100, std::nan(""), 50}}) {
        Detection d = choose(rects, flat);
        EXPECT_EQ(d.rectangle, rects[1]);
        EXPECT_FALSE(d.overlapFraction.has_value());
    }
}

// The floats are compared exactly, so each constant here must match request() bit for bit.
TEST(DeviceRectangleChoiceTest, RequestCarriesTheProbeParameters) {
    RectangleDetectionRequest r = DeviceRectangleDetector::request();
    EXPECT_EQ(r.minimumConfidence, 0.6f);
    EXPECT_EQ(r.minimumSize, 0.15f);
    EXPECT_EQ(r.maximumObservations, 3);
    EXPECT_EQ(r.minimumAspectRatio, 0.35f);
    EXPECT_EQ(r.maximumAspectRatio, 1.0f);
    EXPECT_EQ(r.quadratureToleranceDegrees, 30.0f);
}

}  // namespace
}  // namespace orvanta
