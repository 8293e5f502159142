// Head pose by perspective-n-point on a 14-point generic face.
#include "platform/linux/vision/head_pose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>

namespace orvanta {

const std::array<HeadModelPoint, 14>& headModel() {
    // Mean-face coordinates, person-facing axes flipped into camera axes.
    static const std::array<HeadModelPoint, 14> model{{
        {17, {-6.825897, -6.760612, -4.402142}},   // brow, outer end (image left)
        {21, {-1.330353, -7.122144, -6.903745}},   // brow, inner end
        {22, {1.330353, -7.122144, -6.903745}},
        {26, {6.825897, -6.760612, -4.402142}},
        {36, {-5.311432, -5.485328, -3.987654}},   // eye, outer corner (image left)
        {39, {-1.789930, -5.393625, -4.413414}},   // eye, inner corner
        {42, {1.789930, -5.393625, -4.413414}},
        {45, {5.311432, -5.485328, -3.987654}},
        {31, {-2.005628, -1.409845, -6.165652}},   // nose wing
        {35, {2.005628, -1.409845, -6.165652}},
        {48, {-2.774015, 2.080775, -5.048531}},    // mouth corner
        {54, {2.774015, 2.080775, -5.048531}},
        {57, {0.000000, 3.116408, -6.097667}},     // lower lip, middle
        {8, {0.000000, 7.415691, -4.070434}},      // chin
    }};
    return model;
}

HeadPose headPoseFromRotation(const cv::Matx33d& r) {
    // R = R_y(β) · R_x(α) · R_z(γ): r12 = −sin α, r02 / r22 = tan β, r10 / r11 = tan γ.
    const double alpha = std::asin(std::clamp(-r(1, 2), -1.0, 1.0));
    const double beta = std::atan2(r(0, 2), r(2, 2));
    const double gamma = std::atan2(r(1, 0), r(1, 1));
    // A positive β turns the face's front (−z) towards −x: yaw is −β.
    return {-beta, alpha, gamma};
}

cv::Matx33d rotationFromHeadPose(const HeadPose& pose) {
    const double beta = -pose.yaw, alpha = pose.pitch, gamma = pose.roll;
    const cv::Matx33d ry(std::cos(beta), 0, std::sin(beta), 0, 1, 0, -std::sin(beta), 0, std::cos(beta));
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(alpha), -std::sin(alpha), 0, std::sin(alpha), std::cos(alpha));
    const cv::Matx33d rz(std::cos(gamma), -std::sin(gamma), 0, std::sin(gamma), std::cos(gamma), 0, 0, 0, 1);
    return ry * rx * rz;
}

std::optional<HeadPose> estimateHeadPose(const Ibug68Points& points, cv::Size2d imageSize) {
    std::vector<cv::Point3d> modelPoints;
    std::vector<cv::Point2d> imagePoints;
    for (const HeadModelPoint& m : headModel()) {
        modelPoints.push_back(m.position);
        imagePoints.push_back(toCv(points[static_cast<std::size_t>(m.ibugIndex)]));
    }
    const double focal = std::max(imageSize.width, imageSize.height);
    const cv::Matx33d camera(focal, 0, imageSize.width / 2, 0, focal, imageSize.height / 2, 0, 0, 1);
    cv::Vec3d rotationVector, translation;
    try {
        if (!cv::solvePnP(modelPoints, imagePoints, camera, cv::noArray(), rotationVector, translation, false,
                          cv::SOLVEPNP_SQPNP))
            return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    cv::Matx33d rotation;
    cv::Rodrigues(rotationVector, rotation);
    const HeadPose pose = headPoseFromRotation(rotation);
    if (!std::isfinite(pose.yaw) || !std::isfinite(pose.pitch) || !std::isfinite(pose.roll)) return std::nullopt;
    return pose;
}

}  // namespace orvanta
