// Head pose from landmarks on synthetic faces: the generic face projected at
// known angles comes back with those angles, and the signs are the documented ones.
#include "platform/linux/vision/head_pose.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

namespace orvanta {
namespace {

const cv::Size2d frameSize{640, 360};

// The model face at `pose`, 60 cm in front of a camera like the analyzer's.
Ibug68Points project(const HeadPose& pose, cv::Vec3d offset = {0, 0, 60}) {
    const double focal = 640;
    const cv::Matx33d camera(focal, 0, 320, 0, focal, 180, 0, 0, 1);
    const cv::Matx33d rotation = rotationFromHeadPose(pose);
    Ibug68Points points{};
    for (const HeadModelPoint& m : headModel()) {
        const cv::Vec3d p = rotation * cv::Vec3d(m.position.x, m.position.y, m.position.z) + offset;
        const cv::Vec3d q = camera * p;
        points[static_cast<std::size_t>(m.ibugIndex)] = PixelPoint{q[0] / q[2], q[1] / q[2]};
    }
    return points;
}

cv::Point2d mid(const Ibug68Points& p, int a, int b) { return (toCv(p[a]) + toCv(p[b])) * 0.5; }
// The nose wings' midpoint against the midpoint of the outer eye corners.
cv::Point2d noseOffset(const Ibug68Points& p) { return mid(p, 31, 35) - mid(p, 36, 45); }

TEST(HeadPoseTest, RecoversTheAnglesOfAProjectedFace) {
    const HeadPose poses[] = {{0, 0, 0}, {0.3, 0, 0}, {-0.4, 0.1, 0}, {0, -0.25, 0.1}, {0.2, 0.2, -0.3}, {-0.6, -0.1, 0.2}};
    for (const HeadPose& pose : poses) {
        for (cv::Vec3d offset : {cv::Vec3d(0, 0, 60), cv::Vec3d(-12, 5, 45)}) {
            const auto estimate = estimateHeadPose(project(pose, offset), frameSize);
            ASSERT_TRUE(estimate);
            EXPECT_NEAR(estimate->yaw, pose.yaw, 1e-4);
            EXPECT_NEAR(estimate->pitch, pose.pitch, 1e-4);
            EXPECT_NEAR(estimate->roll, pose.roll, 1e-4);
        }
    }
}

TEST(HeadPoseTest, SignsFollowTheImageAxes) {
    const Ibug68Points front = project({0, 0, 0});
    // yaw > 0: the nose moves right (+x) of the eyes.
    EXPECT_GT(noseOffset(project({0.3, 0, 0})).x, noseOffset(front).x + 1);
    // pitch > 0: the nose moves down (+y) against the eyes.
    EXPECT_GT(noseOffset(project({0, 0.3, 0})).y, noseOffset(front).y + 1);
    // roll > 0: the eye line turns clockwise on screen; its right end goes down.
    const Ibug68Points leaning = project({0, 0, 0.3});
    EXPECT_GT(leaning[45].y - leaning[36].y, 10);
}

TEST(HeadPoseTest, RotationRoundTrips) {
    const HeadPose pose{0.4, -0.2, 0.15};
    const HeadPose back = headPoseFromRotation(rotationFromHeadPose(pose));
    EXPECT_NEAR(back.yaw, pose.yaw, 1e-12);
    EXPECT_NEAR(back.pitch, pose.pitch, 1e-12);
    EXPECT_NEAR(back.roll, pose.roll, 1e-12);
}

TEST(HeadPoseTest, NonNumbersGiveNoPose) {
    Ibug68Points points = project({0, 0, 0});
    points[30] = points[31] = {std::nan(""), 0};
    EXPECT_FALSE(estimateHeadPose(points, frameSize));
}

}  // namespace
}  // namespace orvanta
