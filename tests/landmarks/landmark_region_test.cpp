// Landmark region names: order, text values, parsing and hashing.
#include "landmarks/landmark_region.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

// Checks the ten regions in both directions: allLandmarkRegions holds them in exactly this order,
// text gives each its name, and landmarkRegionFromText turns each name back into the same region.
TEST(LandmarkRegionTest, TextValuesAreTheCaseNamesInDeclaredOrder) {
    const char* expected[] = {"leftEye",   "rightEye",  "leftEyebrow", "rightEyebrow", "nose",
                              "noseCrest", "outerLips", "innerLips",   "faceContour",  "medianLine"};
    // The size is asserted first so that the index loop cannot read past the end of expected when
    // the region list grows or shrinks.
    ASSERT_EQ(allLandmarkRegions.size(), std::size(expected));
    for (std::size_t i = 0; i < allLandmarkRegions.size(); ++i) {
        EXPECT_EQ(text(allLandmarkRegions[i]), expected[i]);
        EXPECT_EQ(landmarkRegionFromText(expected[i]), allLandmarkRegions[i]);
    }
}

// Parsing needs an exact match: a change of case, a trailing space, the empty string and names
// outside the list all give nullopt, and the failing text is streamed into the message.
TEST(LandmarkRegionTest, OnlyTheExactTextsParse) {
    for (const char* other : {"leftPupil", "LeftEye", "lefteye", "", "nose ", "rightPupil"})
        EXPECT_EQ(landmarkRegionFromText(other), std::nullopt) << other;
}

// The hash of a region must equal std::hash of its text, so hashing a region and hashing its name
// give the same value.
TEST(LandmarkRegionTest, HashesLikeItsText) {
    for (LandmarkRegion region : allLandmarkRegions)
        EXPECT_EQ(std::hash<LandmarkRegion>{}(region), std::hash<std::string>{}(std::string(text(region))));
}

TEST(LandmarkRegionTest, ReadsTheFeatureOfTheSameName) {
    EXPECT_EQ(landmarkFeature(LandmarkRegion::leftEye), FaceLandmarkFeature::leftEye);
    EXPECT_EQ(landmarkFeature(LandmarkRegion::noseCrest), FaceLandmarkFeature::noseCrest);
    EXPECT_EQ(landmarkFeature(LandmarkRegion::medianLine), FaceLandmarkFeature::medianLine);
}

}  // namespace
}  // namespace orvanta
