// The depth-pose cue's nose slope, derived from the generic head that
// head-pose estimation fits: turning that head in front of the camera and
// reading its pose back moves its nose offset by headNoseSlope · tan(yaw).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "liveness/liveness_analyzer.h"
#include "platform/linux/vision/head_pose.h"

namespace orvanta {
namespace {

// The slope of nose offset on tan(yaw) of the generic head turned by −30 to
// 30 degrees `distance` centimetres in front of a camera whose picture shows
// it at the same size whatever the distance. The yaw is read back by head-pose
// estimation, which takes a camera at arm's length, only when `readPose`.
double slopeAt(double distance, bool readPose) {
    const cv::Size2d image(640, 360);
    const double focal = 640 * distance / 60;
    std::vector<double> tangents, offsets;
    for (double degrees = -30; degrees <= 30; degrees += 5) {
        const cv::Matx33d turn = rotationFromHeadPose({degrees * std::numbers::pi / 180, 0, 0});
        Ibug68Points points{};
        for (const HeadModelPoint& m : headModel()) {
            const cv::Vec3d p = turn * cv::Vec3d(m.position.x, m.position.y, m.position.z) + cv::Vec3d(0, 0, distance);
            points[static_cast<std::size_t>(m.ibugIndex)] = {image.width / 2 + focal * p[0] / p[2],
                                                             image.height / 2 + focal * p[1] / p[2]};
        }
        const auto pose = estimateHeadPose(points, image);
        if (!pose) return 0;
        const double yaw = readPose ? pose->yaw : degrees * std::numbers::pi / 180;
        // Eye centres between the corners, the nose between its wings, as the frame analysis reads them.
        const double left = (points[36].x + points[39].x) / 2, right = (points[42].x + points[45].x) / 2;
        const double nose = (points[31].x + points[35].x) / 2;
        tangents.push_back(std::tan(yaw));
        offsets.push_back((nose - (left + right) / 2) / (right - left));
    }
    return LivenessAnalyzer::fittedSlope(tangents, offsets).value_or(0);
}

TEST(HeadNoseSlopeTest, IsTheGenericHeadsNoseDepthOverItsEyeDistance) {
    // Seen from afar (no perspective), the slope is the nose's depth before
    // the eyes over the eyes' distance.
    EXPECT_NEAR(slopeAt(10000, false), LivenessAnalyzer::headNoseSlope, 0.01 * LivenessAnalyzer::headNoseSlope);
    // At arm's length perspective enlarges the nearer nose's movement, and
    // the pose read back agrees: a head held there gives more, never less.
    EXPECT_NEAR(slopeAt(60, true), slopeAt(60, false), 0.01);
    EXPECT_GT(slopeAt(60, true), LivenessAnalyzer::headNoseSlope * 1.1);
    EXPECT_DOUBLE_EQ(LivenessAnalyzer::minimumNoseSlope, 0.9 * LivenessAnalyzer::headNoseSlope);
}

}  // namespace
}  // namespace orvanta
