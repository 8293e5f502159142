// Head angles from 2-D face landmarks: a generic 3-D face fitted with
// OpenCV's solvePnP.
//
// The model is a mean adult face at 14 points of the iBUG layout (brow ends,
// eye corners, nose wings, mouth corners, lower lip, chin), in centimetres, in
// camera axes: x to the image's right, y down, z away from the camera. The
// camera is a pinhole with the focal length of the image's long edge, centred.
// Signs are the ones platform/vision/face_analyzer.h documents: yaw > 0 turns the
// nose towards +x, pitch > 0 tilts it down (+y), roll > 0 leans clockwise.
//
//   if (auto pose = estimateHeadPose(points, {640, 360})) use(pose->yaw);
#pragma once

#include <optional>

#include <opencv2/core/matx.hpp>

#include "platform/linux/vision/face_landmark_layout.h"

namespace orvanta {

struct HeadPose {
    double yaw = 0;    // radians
    double pitch = 0;
    double roll = 0;
};

// The pose of the face whose 68 points (pixels of the image) are given; nothing
// when the fit fails or gives non-numbers.
std::optional<HeadPose> estimateHeadPose(const Ibug68Points& points, cv::Size2d imageSize);

// The angles of a model-to-camera rotation R = R_y(−yaw) · R_x(pitch) · R_z(roll)
// (camera axes as above).
HeadPose headPoseFromRotation(const cv::Matx33d& rotation);

// The same composition, for tests and synthetic faces.
cv::Matx33d rotationFromHeadPose(const HeadPose& pose);

// The model points and the iBUG indices they stand for.
struct HeadModelPoint {
    int ibugIndex;
    cv::Point3d position;  // centimetres, camera axes
};
const std::array<HeadModelPoint, 14>& headModel();

}  // namespace orvanta
