// Synthetic 68-point heads and photos for the liveness tests and benchmarks.
#include "synthetic_face.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta::testing {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Builds a 68-point head in model units with x toward image-right, y downward (brows are negative,
// the chin is positive) and +z toward the camera.
std::vector<cv::Point3d> buildHead() {
    std::vector<cv::Point3d> p(68);
    // Jaw line 0-16: from the image-left ear round the chin to the image-right ear.
    for (int i = 0; i <= 16; ++i) {
        // The angle a sweeps from 0 to pi: i = 0 gives (-70, -10, -55), i = 8 gives the chin at
        // (0, 75, -5) and i = 16 gives (70, -10, -55).
        const double a = std::numbers::pi * i / 16.0;
        p[i] = {-70 * std::cos(a), -10 + 85 * std::sin(a), -55 + 50 * std::sin(a)};
    }
    // Eyebrows 17-21 and 22-26.
    const double browX[5] = {-55, -45, -35, -25, -15};
    const double browY[5] = {-42, -48, -50, -49, -45};
    const double browZ[5] = {-8, 0, 4, 7, 8};
    for (int i = 0; i < 5; ++i) {
        p[17 + i] = {browX[i], browY[i], browZ[i]};
        // The right brow mirrors the left in x with its indices reversed, so p[22] lies at x = 15
        // and p[26] at x = 55, and both brows run left to right across the image.
        p[26 - i] = {-browX[i], browY[i], browZ[i]};
    }
    // Nose crest 27-30, top to tip.
    p[27] = {0, -35, 8};
    p[28] = {0, -24, 16};
    p[29] = {0, -13, 24};
    p[30] = {0, -2, 33};
    // Nose base 31-35.
    p[31] = {-15, 5, 12};
    p[32] = {-8, 8, 17};
    p[33] = {0, 9, 21};
    p[34] = {8, 8, 17};
    p[35] = {15, 5, 12};
    // Eyes 36-41 (image left) and 42-47 (image right).
    const cv::Point3d eye[6] = {{-46, -30, -4}, {-38, -34, 0}, {-27, -34, 1}, {-18, -30, 0}, {-27, -26, 1}, {-38, -26, 0}};
    for (int i = 0; i < 6; ++i) p[36 + i] = eye[i];
    // The right eye mirrors the left in x, reordered so that it starts at its inner corner, x =
    // 18.
    p[42] = {18, -30, 0};
    p[43] = {27, -34, 1};
    p[44] = {38, -34, 0};
    p[45] = {46, -30, -4};
    p[46] = {38, -26, 0};
    p[47] = {27, -26, 1};
    // Outer lips 48-59, inner lips 60-67.
    const cv::Point3d outer[12] = {{-25, 32, 2}, {-15, 26, 9}, {-6, 24, 12}, {0, 25, 13}, {6, 24, 12}, {15, 26, 9},
                                   {25, 32, 2},  {15, 38, 8},  {7, 41, 10},  {0, 42, 11}, {-7, 41, 10}, {-15, 38, 8}};
    for (int i = 0; i < 12; ++i) p[48 + i] = outer[i];
    const cv::Point3d inner[8] = {{-20, 32, 5}, {-7, 30, 10}, {0, 30, 11}, {7, 30, 10},
                                  {20, 32, 5},  {7, 34, 10},  {0, 34, 11}, {-7, 34, 10}};
    for (int i = 0; i < 8; ++i) p[60 + i] = inner[i];
    return p;
}

struct RegionRange {
    LandmarkRegion region;
    std::vector<int> indices;
};

// An inclusive range: range(36, 41) gives six indices, and from > to gives none.
std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

// The 68-point layout by region, in region order.
const std::vector<RegionRange>& regions68() {
    // Built once. This order sets the order of LivenessFrame::landmarks, and medianLine reuses
    // points from other regions, so those points appear twice.
    static const std::vector<RegionRange> regions = {
        {LandmarkRegion::leftEye, range(36, 41)},      {LandmarkRegion::rightEye, range(42, 47)},
        {LandmarkRegion::leftEyebrow, range(17, 21)},  {LandmarkRegion::rightEyebrow, range(22, 26)},
        {LandmarkRegion::nose, range(31, 35)},         {LandmarkRegion::noseCrest, range(27, 30)},
        {LandmarkRegion::outerLips, range(48, 59)},    {LandmarkRegion::innerLips, range(60, 67)},
        {LandmarkRegion::faceContour, range(0, 16)},   {LandmarkRegion::medianLine, {27, 28, 29, 30, 33, 51, 62, 66, 57, 8}},
    };
    return regions;
}

// The plain mean of the selected points.
cv::Point2d centroid(const std::vector<cv::Point2d>& points, const std::vector<int>& indices) {
    cv::Point2d sum(0, 0);
    for (int i : indices) sum += points[static_cast<std::size_t>(i)];
    return {sum.x / static_cast<double>(indices.size()), sum.y / static_cast<double>(indices.size())};
}

// The height of the selected points' bounding box over its width. The unprojected left eye spans x
// from -46 to -18 and y from -34 to -26, which gives 8 / 28, about 0.29.
std::optional<double> aspectRatio(const std::vector<cv::Point2d>& points, const std::vector<int>& indices) {
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int i : indices) {
        const cv::Point2d q = points[static_cast<std::size_t>(i)];
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // The negated test also catches a NaN width and returns nullopt.
    if (!(maxX - minX > 0)) return std::nullopt;
    return (maxY - minY) / (maxX - minX);
}

}  // namespace

const std::vector<cv::Point3d>& headModel68() {
    static const std::vector<cv::Point3d> model = buildHead();
    return model;
}

// Rotates each point about the pivot, applying yaw first, then pitch, then roll. It then adds the
// pivot and the shift back, and projects with x = centre.x + focal * cx / depth.
std::vector<cv::Point2d> projectPoints(const std::vector<cv::Point3d>& model, const Pose& pose, const Camera& camera) {
    const double y = radians(pose.yawDegrees), x = radians(pose.pitchDegrees), z = radians(pose.rollDegrees);
    const cv::Matx33d yaw(std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y));
    const cv::Matx33d pitch(1, 0, 0, 0, std::cos(x), -std::sin(x), 0, std::sin(x), std::cos(x));
    const cv::Matx33d roll(std::cos(z), -std::sin(z), 0, std::sin(z), std::cos(z), 0, 0, 0, 1);
    const cv::Matx33d rotation = roll * pitch * yaw;

    std::vector<cv::Point2d> image;
    image.reserve(model.size());
    for (const cv::Point3d& m : model) {
        const cv::Vec3d r = rotation * cv::Vec3d(m.x - pose.pivot.x, m.y - pose.pivot.y, m.z - pose.pivot.z);
        const double cx = r[0] + pose.pivot.x + pose.shiftMm.x;
        const double cy = r[1] + pose.pivot.y + pose.shiftMm.y;
        // A larger rotated z brings the point closer to the camera: at zero pose and zero pivot,
        // with a distance of 500, the nose tip at z = 33 sits at a depth of 467.
        const double depth = pose.distance - (r[2] + pose.pivot.z);  // +z of the model points at the camera
        image.emplace_back(camera.centre.x + camera.focal * cx / depth, camera.centre.y + camera.focal * cy / depth);
    }
    return image;
}

// Flattens the head onto z = 0 and scales x and y by printScale, so the photo has no depth left
// for a turn to reveal.
std::vector<cv::Point3d> flatPhotoOf(const std::vector<cv::Point3d>& model, double printScale) {
    std::vector<cv::Point3d> photo;
    photo.reserve(model.size());
    for (const cv::Point3d& m : model) photo.emplace_back(m.x * printScale, m.y * printScale, 0);
    return photo;
}

LivenessFrame frameFrom68(const std::vector<cv::Point2d>& points, Date timestamp, std::optional<float> yawRadians,
                          bool reliable) {
    LivenessFrame frame;
    frame.timestamp = timestamp;
    for (const RegionRange& r : regions68()) {
        for (std::size_t j = 0; j < r.indices.size(); ++j) {
            frame.landmarks.push_back(
                LandmarkPoint{pixelPointFromCv(points[static_cast<std::size_t>(r.indices[j])]), r.region,
                              static_cast<int>(j)});
        }
    }
    // The eye centroids give the interocular distance that the nose offset is divided by.
    const cv::Point2d left = centroid(points, range(36, 41));
    const cv::Point2d right = centroid(points, range(42, 47));
    const double d = std::hypot(right.x - left.x, right.y - left.y);
    frame.interocularDistance = d;
    frame.yaw = yawRadians;
    frame.leftEyeAspectRatio = aspectRatio(points, range(36, 41));
    frame.rightEyeAspectRatio = aspectRatio(points, range(42, 47));
    // The nose base centroid's x, measured from the eyes' midpoint, in interocular distances; a
    // symmetric frontal head gives 0. It is set only when the eyes are apart.
    if (d > 0) frame.noseOffsetRatio = (centroid(points, range(31, 35)).x - (left.x + right.x) / 2) / d;
    frame.hasReliableLandmarks = reliable;
    return frame;
}

std::vector<LivenessFrame> makeTrack(const TrackSpec& spec, std::mt19937& rng, Date start) {
    const auto& head = headModel68();
    const std::vector<cv::Point3d> model = spec.flat ? flatPhotoOf(head, spec.printScale) : head;
    std::normal_distribution<double> pixelNoise(0.0, spec.landmarkNoise);
    std::normal_distribution<double> yawNoise(0.0, spec.yawNoise);
    std::uniform_real_distribution<double> drift(-15.0, 15.0);
    // Start and end shifts are drawn from ±15 in x and ±7.5 in y, since the y draw is halved.
    const cv::Point2d driftFrom(drift(rng), drift(rng) * 0.5), driftTo(drift(rng), drift(rng) * 0.5);

    std::vector<LivenessFrame> frames;
    // The count is truncated, so 2.5 s at 15 fps gives 37 frames.
    const int count = static_cast<int>(spec.seconds * spec.fps);
    const Camera camera;
    for (int i = 0; i < count; ++i) {
        const double t = i / spec.fps;
        const double phase = 2 * std::numbers::pi * t / spec.yawPeriod + spec.phase;
        Pose pose;
        pose.yawDegrees = spec.yawAmplitude * std::sin(phase);
        // Pitch runs at 0.7 times the yaw's phase and roll at half of it, both offset from the
        // yaw, so the three angles never move in step.
        pose.pitchDegrees = spec.pitchAmplitude * std::sin(phase * 0.7 + 1.0);
        pose.rollDegrees = 1.5 * std::sin(phase * 0.5);
        pose.distance = spec.distance;
        const double f = t / spec.seconds;
        // The shift moves linearly from driftFrom toward driftTo; because the last frame has f
        // below 1, it never quite reaches driftTo.
        pose.shiftMm = driftFrom * (1 - f) + driftTo * f;
        // A photo turns about its own centre; a head about the neck.
        pose.pivot = spec.flat ? cv::Point3d(0, 0, 0) : cv::Point3d(0, 0, -90);

        std::vector<cv::Point2d> points = projectPoints(model, pose, camera);
        // Independent Gaussian noise is added to each coordinate of every point.
        for (cv::Point2d& p : points) p += cv::Point2d(pixelNoise(rng), pixelNoise(rng));
        // Face detection reads a pose from the picture either way; for a photo it
        // sees the tilt of the print.
        const auto yaw = static_cast<float>(radians(pose.yawDegrees + yawNoise(rng)));
        frames.push_back(frameFrom68(points, start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(t)), yaw));
    }
    return frames;
}

// Draws the randomised fields from fixed ranges; every other field keeps its TrackSpec default.
TrackSpec randomTrack(bool flat, std::mt19937& rng) {
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
    TrackSpec spec;
    spec.flat = flat;
    spec.yawAmplitude = uniform(10, 25);
    spec.yawPeriod = uniform(1.5, 3.0);
    spec.phase = uniform(0, 2 * std::numbers::pi);
    spec.pitchAmplitude = uniform(0, 6);
    spec.printScale = uniform(0.5, 1.1);
    spec.distance = uniform(400, 650);
    spec.landmarkNoise = uniform(0.4, 1.2);
    return spec;
}

}  // namespace orvanta::testing
