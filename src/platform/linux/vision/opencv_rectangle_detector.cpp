// Quadrilateral detection in the pixel space of the image until the very end,
// where boxes are normalised with a bottom-left origin.
//
// Candidates come from several outline maps, so that a dark or a light bezel,
// on a plain wall or in a busy scene, sharp or blurred by motion, closes into
// a contour in at least one of them: Canny edges at a low and a high threshold
// and the image thresholded against its local mean, both ways round. Each
// contour's convex hull is simplified to four corners, whose sides are then
// fitted to the contour's points and moved onto the strongest straight edge
// nearby where that is better supported. Every
// candidate must run along edges of the image on all four sides
// (outline_edge_support.h): an outline that a head stands in front of is broken
// and stays under the request's confidence.
#include "platform/linux/vision/opencv_rectangle_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <opencv2/imgproc.hpp>

#include "platform/linux/vision/outline_edge_support.h"

namespace orvanta {

namespace {

// Canny thresholds (low, high) on the smoothed grey image.
constexpr std::array<std::pair<double, double>, 2> cannyThresholds{{{20, 60}, {50, 150}}};
// Local-mean threshold: window and offset in grey levels.
constexpr int localBlock = 51;
constexpr double localOffset = 8;
// approxPolyDP tolerances as fractions of the hull's perimeter, tried in order.
constexpr std::array<double, 2> polygonEpsilons{0.02, 0.04};
// A side's fitted line may move a corner at most this far (pixels of the image).
constexpr double refitReach = 15;
// Mean side support below which a traced outline is dropped before its sides are moved.
constexpr double snapWorthSupport = 0.5;
// Two candidates whose boxes overlap this much (intersection over union) trace one outline.
constexpr double duplicateOverlap = 0.8;

using Corners = std::array<cv::Point2d, 4>;

struct Candidate {
    Corners corners;  // image pixels, origin top left, in contour order
    cv::Rect2d box;   // image pixels, origin top left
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

// The corners where lines fitted to the contour's points along each side meet;
// the rough corners when a side has too few points or a corner would move far.
Corners refitCorners(const std::vector<cv::Point2d>& contour, const Corners& rough) {
    std::array<cv::Vec4f, 4> lines{};
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2d a = rough[i], b = rough[(i + 1) % 4];
        const cv::Point2d d = b - a;
        const double l = length(d);
        if (l < 1) return rough;
        const cv::Point2d along = d / l, across(-along.y, along.x);
        std::vector<cv::Point2f> near;
        for (const cv::Point2d& p : contour) {
            const cv::Point2d r = p - a;
            const double s = r.dot(along) / l;
            if (s > 0.1 && s < 0.9 && std::fabs(r.dot(across)) < 4) near.emplace_back(p);
        }
        if (near.size() < 5) {
            lines[i] = cv::Vec4f(static_cast<float>(along.x), static_cast<float>(along.y), static_cast<float>(a.x),
                                 static_cast<float>(a.y));
        } else {
            cv::fitLine(near, lines[i], cv::DIST_HUBER, 0, 0.01, 0.01);
        }
    }
    Corners refined;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Vec4f& l1 = lines[(i + 3) % 4];
        const cv::Vec4f& l2 = lines[i];
        const double det = l1[0] * -l2[1] - -l2[0] * l1[1];
        if (std::fabs(det) < 1e-6) return rough;
        const double bx = l2[2] - l1[2], by = l2[3] - l1[3];
        const double s = (bx * -l2[1] - -l2[0] * by) / det;
        refined[i] = cv::Point2d(l1[2] + s * l1[0], l1[3] + s * l1[1]);
        if (length(refined[i] - rough[i]) > refitReach) return rough;
    }
    return refined;
}

// The four corners of a contour whose convex hull simplifies to a convex quadrilateral.
std::optional<Corners> quadrilateralCorners(const std::vector<cv::Point>& contour) {
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    const double perimeter = cv::arcLength(hull, true);
    for (double epsilon : polygonEpsilons) {
        std::vector<cv::Point> polygon;
        cv::approxPolyDP(hull, polygon, epsilon * perimeter, true);
        if (polygon.size() != 4) continue;
        if (!cv::isContourConvex(polygon)) return std::nullopt;
        Corners corners;
        for (std::size_t i = 0; i < 4; ++i) corners[i] = cv::Point2d(polygon[i]);
        return corners;
    }
    return std::nullopt;
}

// Whether the corners' angles, proportions and size fit the request, the
// angles within `angleSlack` degrees more and the size and proportions within
// `sizeSlack` (a share) less than it asks.
bool fitsRequest(const Corners& corners, const RectangleDetectionRequest& request, double minimumSide,
                 double angleSlack = 0, double sizeSlack = 0) {
    for (std::size_t i = 0; i < 4; ++i) {
        const double angle = cornerAngleDegrees(corners[(i + 3) % 4], corners[i], corners[(i + 1) % 4]);
        if (!(std::fabs(angle - 90.0) <= request.quadratureToleranceDegrees + angleSlack)) return false;
    }
    std::array<double, 4> sides{};
    for (std::size_t i = 0; i < 4; ++i) sides[i] = length(corners[(i + 1) % 4] - corners[i]);
    const double first = (sides[0] + sides[2]) * 0.5;
    const double second = (sides[1] + sides[3]) * 0.5;
    const double shorter = std::min(first, second);
    const double longer = std::max(first, second);
    if (longer <= 0) return false;
    const double aspect = shorter / longer;
    return aspect >= request.minimumAspectRatio * (1 - sizeSlack) && aspect <= request.maximumAspectRatio &&
           shorter >= minimumSide * (1 - sizeSlack);
}

// Whether every corner of `a` lies within `reach` pixels of a corner of `b`.
bool sameCorners(const Corners& a, const Corners& b, double reach) {
    return std::all_of(a.begin(), a.end(), [&](const cv::Point2d& p) {
        return std::any_of(b.begin(), b.end(), [&](const cv::Point2d& q) { return length(p - q) <= reach; });
    });
}

cv::Rect2d boundingBox(const Corners& corners) {
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const cv::Point2d& c : corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    return {left, top, right - left, bottom - top};
}

// The candidates traced in one outline map; `seen` holds the traced corners judged so far, in this map and the ones before.
void traceCandidates(const cv::Mat& map, const OutlineGradients& gradients,
                     const RectangleDetectionRequest& request, double minimumSide, std::vector<Corners>& seen,
                     std::vector<Candidate>& out) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
        const cv::Rect bounds = cv::boundingRect(contour);
        if (std::min(bounds.width, bounds.height) < minimumSide * 0.8) continue;
        const std::optional<Corners> rough = quadrilateralCorners(contour);
        if (!rough) continue;
        std::vector<cv::Point2d> points;
        points.reserve(contour.size());
        for (const cv::Point& p : contour) points.emplace_back(p);
        // The traced corners and the ones moved onto nearby edges: the better-supported
        // outline, the moved one when they tie.
        const Corners traced = refitCorners(points, *rough);
        // Far from the request even before the sides move, or judged already in another map.
        if (!fitsRequest(traced, request, minimumSide, 10, 0.15)) continue;
        if (std::any_of(seen.begin(), seen.end(), [&](const Corners& c) { return sameCorners(traced, c, 2); })) continue;
        seen.push_back(traced);
        // Only an outline already half on edges is worth moving onto them.
        if (meanSideSupport(gradients, traced) < snapWorthSupport) continue;
        std::optional<Candidate> best;
        for (const Corners& corners : {traced, snapToEdges(gradients, traced)}) {
            if (!fitsRequest(corners, request, minimumSide)) continue;
            const auto confidence = static_cast<float>(outlineSupport(gradients, corners));
            if (best && confidence < best->confidence) continue;
            best = Candidate{corners, boundingBox(corners), confidence};
        }
        if (best && best->confidence >= request.minimumConfidence) out.push_back(*best);
    }
}

// The outline maps in `scratch.maps`: closed edges and thresholded regions of `scratch.gray`.
void outlineMaps(RectangleDetectionScratch& scratch) {
    const cv::Mat& gray = scratch.gray;
    static_assert(std::tuple_size_v<decltype(scratch.maps)> == cannyThresholds.size() + 2);
    const cv::Mat close3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (std::size_t i = 0; i < cannyThresholds.size(); ++i) {
        cv::Canny(gray, scratch.edges, cannyThresholds[i].first, cannyThresholds[i].second, 3, true);
        cv::dilate(scratch.edges, scratch.maps[i], close3);
    }
    // Brighter and darker than the local mean by more than the offset; the mean
    // as cv::adaptiveThreshold works it out (rounded, edge pixels repeated).
    cv::Mat& mean = scratch.localMean;
    cv::boxFilter(gray, mean, CV_8U, cv::Size(localBlock, localBlock), cv::Point(-1, -1), true,
                  cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
    cv::Mat& brighter = scratch.maps[cannyThresholds.size()];
    cv::Mat& darker = scratch.maps[cannyThresholds.size() + 1];
    brighter.create(gray.size(), CV_8U);
    darker.create(gray.size(), CV_8U);
    for (int y = 0; y < gray.rows; ++y) {
        const std::uint8_t* g = gray.ptr<std::uint8_t>(y);
        const std::uint8_t* m = mean.ptr<std::uint8_t>(y);
        std::uint8_t* b = brighter.ptr<std::uint8_t>(y);
        std::uint8_t* d = darker.ptr<std::uint8_t>(y);
        for (int x = 0; x < gray.cols; ++x) {
            const int difference = g[x] - m[x];
            b[x] = difference > localOffset ? 255 : 0;
            d[x] = difference <= -localOffset ? 255 : 0;
        }
    }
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

std::vector<DetectedRectangle> detectRectanglesWithOpenCv(const Image& image, const RectangleDetectionRequest& request,
                                                          RectangleDetectionScratch& scratch) {
    if (image.isEmpty() || request.maximumObservations <= 0) return {};
    const cv::Size2d imageSize(image.width(), image.height());
    const double minimumSide = request.minimumSize * std::min(imageSize.width, imageSize.height);

    cv::cvtColor(image.mat(), scratch.gray, cv::COLOR_BGRA2GRAY);
    cv::GaussianBlur(scratch.gray, scratch.gray, cv::Size(5, 5), 0);
    const OutlineGradients gradients(image.mat(), scratch.smoothColour);

    std::vector<Candidate> candidates;
    std::vector<Corners> seen;
    outlineMaps(scratch);
    for (const cv::Mat& map : scratch.maps) traceCandidates(map, gradients, request, minimumSide, seen, candidates);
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

std::vector<DetectedRectangle> detectRectanglesWithOpenCv(const Image& image, const RectangleDetectionRequest& request) {
    RectangleDetectionScratch scratch;
    return detectRectanglesWithOpenCv(image, request, scratch);
}

}  // namespace orvanta
