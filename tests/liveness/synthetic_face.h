// Synthetic landmark tracks for the liveness tests and benchmarks: a generic
// 68-point 3-D head, projected through a pinhole camera either as a real head
// that turns (parallax between nose and eye plane) or as a flat photo of a
// face that is waved in front of the camera (one homography between frames).
#pragma once

#include <optional>
#include <random>
#include <vector>

#include <opencv2/core/types.hpp>

#include "liveness/liveness_frame.h"

namespace orvanta::testing {

// The head model in millimetres: x to the image's right, y down, z towards the camera.
const std::vector<cv::Point3d>& headModel68();

struct Camera {
    double focal = 600;
    cv::Point2d centre{320, 240};
};

// A rigid pose: rotation in degrees (yaw about the vertical axis, positive
// turning the nose to the image's right; pitch; roll) about `pivot` (model
// coordinates), then the model placed `distance` mm in front of the camera.
struct Pose {
    double yawDegrees = 0;
    double pitchDegrees = 0;
    double rollDegrees = 0;
    cv::Point3d pivot{0, 0, -90};
    cv::Point2d shiftMm{0, 0};
    double distance = 500;
};

std::vector<cv::Point2d> projectPoints(const std::vector<cv::Point3d>& model, const Pose& pose, const Camera& camera);

// The head flattened onto a photo: x, y kept (times `printScale`), z = 0.
std::vector<cv::Point3d> flatPhotoOf(const std::vector<cv::Point3d>& model, double printScale);

// A liveness record from 68 image points, as the frame analysis builds it
// (regions from the 68-point layout, eye centres from the eye regions).
LivenessFrame frameFrom68(const std::vector<cv::Point2d>& points, Date timestamp, std::optional<float> yawRadians,
                          bool reliable = true);

struct TrackSpec {
    bool flat = false;          // a photo waved in front of the camera instead of a head
    double yawAmplitude = 15;   // degrees, swept sinusoidally
    double yawPeriod = 2.0;     // seconds
    double phase = 0;           // radians
    double pitchAmplitude = 3;  // degrees
    double printScale = 1.0;    // photos only
    double distance = 500;      // mm
    double landmarkNoise = 0.8; // pixels, standard deviation
    double yawNoise = 1.5;      // degrees, standard deviation of the reported yaw
    double fps = 15;
    double seconds = 3;
};

// Frames of one track, stamped from `start` at the track's frame rate.
std::vector<LivenessFrame> makeTrack(const TrackSpec& spec, std::mt19937& rng, Date start = Date{700000000.0});

// Randomised track specs: heads that turn clearly, or photos moved as much.
TrackSpec randomTrack(bool flat, std::mt19937& rng);

}  // namespace orvanta::testing
