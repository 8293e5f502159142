// Quadrilateral detection on Canny edges, in the pixel space of the image
// until the very end, where boxes are normalised with a bottom-left origin.
#include "platform/linux/vision/opencv_rectangle_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <opencv2/imgproc.hpp>

#include "platform/vision/face_analyzer.h"
#include "platform/linux/vision/dlib_face_analyzer.h"

namespace orvanta {

namespace {

constexpr double cannyLow = 40;
constexpr double cannyHigh = 120;
// approxPolyDP tolerance as a fraction of the contour's perimeter.
constexpr double polygonEpsilon = 0.02;
// Two candidates whose boxes overlap this much (intersection over union) trace one outline.
constexpr double duplicateOverlap = 0.8;

struct Candidate {
    std::array<cv::Point2d, 4> corners;  // image pixels, origin top left, in contour order
    cv::Rect2d box;                      // image pixels, origin top left
    float confidence = 0;
};

double length(cv::Point2d v) { return std::hypot(v.x, v.y); }

// Interior angle at corner b of the path a-b-c, in degrees.
double cornerAngleDegrees(cv::Point2d a, cv::Point2d b, cv::Point2d c) {
    const cv::Point2d u = a - b;
    const cv::Point2d v = c - b;
    const double cosine = (u.x * v.x + u.y * v.y) / (length(u) * length(v));
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / CV_PI;
}

// Share of the outline's length that runs along edge pixels.
float edgeSupport(const std::array<cv::Point2d, 4>& corners, const cv::Mat& edges) {
    int samples = 0;
    int supported = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        const cv::Point2d from = corners[s];
        const cv::Point2d to = corners[(s + 1) % 4];
        const int steps = std::max(1, static_cast<int>(std::ceil(length(to - from))));
        for (int t = 0; t < steps; ++t) {
            const cv::Point2d p = from + (to - from) * (static_cast<double>(t) / steps);
            const int x = static_cast<int>(std::lround(p.x));
            const int y = static_cast<int>(std::lround(p.y));
            ++samples;
            if (x >= 0 && y >= 0 && x < edges.cols && y < edges.rows && edges.at<std::uint8_t>(y, x) != 0) {
                ++supported;
            }
        }
    }
    return samples == 0 ? 0.0f : static_cast<float>(supported) / static_cast<float>(samples);
}

std::optional<Candidate> quadrilateral(const std::vector<cv::Point>& contour, const cv::Mat& supportEdges,
                                       const RectangleDetectionRequest& request, double minimumSide) {
    const cv::Rect bounds = cv::boundingRect(contour);
    if (std::min(bounds.width, bounds.height) < minimumSide * 0.8) return std::nullopt;

    std::vector<cv::Point> polygon;
    cv::approxPolyDP(contour, polygon, polygonEpsilon * cv::arcLength(contour, true), true);
    if (polygon.size() != 4 || !cv::isContourConvex(polygon)) return std::nullopt;

    Candidate candidate;
    for (std::size_t i = 0; i < 4; ++i) candidate.corners[i] = cv::Point2d(polygon[i]);

    for (std::size_t i = 0; i < 4; ++i) {
        const double angle =
            cornerAngleDegrees(candidate.corners[(i + 3) % 4], candidate.corners[i], candidate.corners[(i + 1) % 4]);
        if (std::fabs(angle - 90.0) > request.quadratureToleranceDegrees) return std::nullopt;
    }

    std::array<double, 4> sides{};
    for (std::size_t i = 0; i < 4; ++i) sides[i] = length(candidate.corners[(i + 1) % 4] - candidate.corners[i]);
    const double first = (sides[0] + sides[2]) * 0.5;
    const double second = (sides[1] + sides[3]) * 0.5;
    const double shorter = std::min(first, second);
    const double longer = std::max(first, second);
    if (longer <= 0) return std::nullopt;
    const double aspect = shorter / longer;
    if (aspect < request.minimumAspectRatio || aspect > request.maximumAspectRatio) return std::nullopt;
    if (shorter < minimumSide) return std::nullopt;

    candidate.confidence = edgeSupport(candidate.corners, supportEdges);
    if (candidate.confidence < request.minimumConfidence) return std::nullopt;

    double left = candidate.corners[0].x, right = left, top = candidate.corners[0].y, bottom = top;
    for (const cv::Point2d& c : candidate.corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    candidate.box = cv::Rect2d(left, top, right - left, bottom - top);
    return candidate;
}

double overlapOverUnion(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double shared = (a & b).area();
    const double joined = a.area() + b.area() - shared;
    return joined > 0 ? shared / joined : 0.0;
}

bool comesFirst(const Candidate& a, const Candidate& b) {
    if (a.confidence != b.confidence) return a.confidence > b.confidence;
    if (a.box.area() != b.box.area()) return a.box.area() > b.box.area();
    if (a.box.y != b.box.y) return a.box.y < b.box.y;
    return a.box.x < b.box.x;
}

}  // namespace

std::vector<DetectedRectangle> detectRectanglesWithOpenCv(const Image& image, const RectangleDetectionRequest& request) {
    if (image.isEmpty() || request.maximumObservations <= 0) return {};
    const cv::Size2d imageSize(image.width(), image.height());
    const double minimumSide = request.minimumSize * std::min(imageSize.width, imageSize.height);

    cv::Mat gray;
    cv::cvtColor(image.mat(), gray, cv::COLOR_BGRA2GRAY);
    cv::GaussianBlur(gray, gray, cv::Size(5, 5), 0);
    cv::Mat edges;
    cv::Canny(gray, edges, cannyLow, cannyHigh, 3, true);

    // Close one-pixel gaps before tracing; judge support with a little more slack,
    // since traced outlines run along the border of the thickened edge.
    cv::Mat traced;
    cv::dilate(edges, traced, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::Mat support;
    cv::dilate(edges, support, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(traced, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

    std::vector<Candidate> candidates;
    for (const auto& contour : contours) {
        if (auto candidate = quadrilateral(contour, support, request, minimumSide)) {
            candidates.push_back(*candidate);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), comesFirst);

    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const Candidate& other) {
            return overlapOverUnion(candidate.box, other.box) >= duplicateOverlap;
        });
        if (duplicate) continue;
        kept.push_back(candidate);
        if (static_cast<int>(kept.size()) == request.maximumObservations) break;
    }

    std::vector<DetectedRectangle> result;
    for (const Candidate& c : kept) result.push_back({toNormalized(pixelRectFromCv(c.box), imageSize), c.confidence});
    return result;
}

std::vector<DetectedRectangle> DlibFaceAnalyzer::detectRectangles(const Image& image,
                                                                  const RectangleDetectionRequest& request) {
    try {
        return detectRectanglesWithOpenCv(image, request);
    } catch (const cv::Exception& e) {
        throw FaceAnalysisError(std::string("rectangle detection failed: ") + e.what());
    }
}

}  // namespace orvanta
