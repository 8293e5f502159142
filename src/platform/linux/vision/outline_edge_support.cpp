// Edge support along the sides of a quadrilateral.
#include "platform/linux/vision/outline_edge_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace orvanta {

namespace {

// Gradient across a side (grey levels per pixel) that counts as an edge: low
// enough for the ramp that a frame's motion blur leaves of a bezel's edge.
constexpr float edgeStrength = 8.0f;
// The gradient's component along the side may be at most this share of the
// component across it (about 27 degrees off the side's normal).
constexpr float alongRatio = 0.5f;
// The ends of each side are left out: rounded corners do not follow the side.
constexpr double sideMargin = 0.06;
// Samples every this many pixels; at least this many per side.
constexpr double sampleSpacing = 2.0;
constexpr int minimumSamples = 8;
// How far across the side an edge may lie from it, in pixels.
constexpr int searchAcross = 2;

struct SideSupport {
    double supported = 0;  // share of samples
    double longestGap = 1;  // longest run of unsupported samples, share of samples
};

SideSupport sideSupport(const OutlineGradients& g, cv::Point2d from, cv::Point2d to) {
    const cv::Point2d d = to - from;
    const double length = std::hypot(d.x, d.y);
    if (length < 1) return {};
    const cv::Point2d along = d / length;
    const cv::Point2d across(-along.y, along.x);
    const int samples = std::max(minimumSamples, static_cast<int>(length / sampleSpacing));
    // Signed edge strength across the side at each sample: the strongest
    // within reach that points across the side.
    std::vector<float> strength(static_cast<std::size_t>(samples), 0.0f);
    for (int s = 0; s < samples; ++s) {
        const double t = sideMargin + (1 - 2 * sideMargin) * s / (samples - 1);
        const cv::Point2d p = from + d * t;
        float best = 0;
        for (int k = -searchAcross; k <= searchAcross; ++k) {
            const int x = static_cast<int>(std::lround(p.x + k * across.x));
            const int y = static_cast<int>(std::lround(p.y + k * across.y));
            if (x < 0 || y < 0 || x >= g.width() || y >= g.height()) continue;
            const cv::Vec2f v = g.at(x, y);
            const float normal = static_cast<float>(v[0] * across.x + v[1] * across.y);
            const float tangent = static_cast<float>(v[0] * along.x + v[1] * along.y);
            if (std::fabs(tangent) > alongRatio * std::fabs(normal)) continue;
            if (std::fabs(normal) > std::fabs(best)) best = normal;
        }
        strength[static_cast<std::size_t>(s)] = best;
    }
    // One polarity along the side: the outline of one object against its surroundings.
    const auto positive = std::count_if(strength.begin(), strength.end(), [](float v) { return v >= edgeStrength; });
    const auto negative = std::count_if(strength.begin(), strength.end(), [](float v) { return v <= -edgeStrength; });
    const float sign = positive >= negative ? 1.0f : -1.0f;
    int supported = 0, run = 0, longest = 0;
    for (float v : strength) {
        if (sign * v >= edgeStrength) {
            ++supported;
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    return {static_cast<double>(supported) / samples, static_cast<double>(longest) / samples};
}

// The edge strength across the side summed along it (every 3 pixels), in the
// polarity that dominates: largest where the side lies on an edge's centre.
double edgeAlong(const OutlineGradients& g, cv::Point2d from, cv::Point2d to) {
    const cv::Point2d d = to - from;
    const double length = std::hypot(d.x, d.y);
    if (length < 1) return 0;
    const cv::Point2d along = d / length;
    const cv::Point2d across(-along.y, along.x);
    const int samples = std::max(minimumSamples, static_cast<int>(length / 3));
    double positive = 0, negative = 0;
    for (int s = 0; s < samples; ++s) {
        const cv::Point2d p = from + d * (sideMargin + (1 - 2 * sideMargin) * s / (samples - 1));
        const int x = static_cast<int>(std::lround(p.x));
        const int y = static_cast<int>(std::lround(p.y));
        if (x < 0 || y < 0 || x >= g.width() || y >= g.height()) continue;
        const cv::Vec2f v = g.at(x, y);
        const double normal = v[0] * across.x + v[1] * across.y;
        const double tangent = v[0] * along.x + v[1] * along.y;
        if (std::fabs(tangent) > alongRatio * std::fabs(normal)) continue;
        (normal > 0 ? positive : negative) += std::min(std::fabs(normal), 4.0 * edgeStrength);
    }
    return std::max(positive, negative);
}

constexpr int snapReach = 6;

}  // namespace

std::array<cv::Point2d, 4> snapToEdges(const OutlineGradients& g, const std::array<cv::Point2d, 4>& corners) {
    // Each side as a point and a direction, moved to its best nearby line.
    std::array<std::pair<cv::Point2d, cv::Point2d>, 4> lines;
    for (std::size_t i = 0; i < 4; ++i) {
        const cv::Point2d a = corners[i], b = corners[(i + 1) % 4];
        const cv::Point2d d = b - a;
        const double length = std::hypot(d.x, d.y);
        if (length < 1) return corners;
        const cv::Point2d across(-d.y / length, d.x / length);
        // Coarse steps over the reach, then single pixels round the best.
        double best = -1;
        int bestU = 0, bestV = 0;
        auto consider = [&](int u, int v) {
            const double strength = edgeAlong(g, a + across * u, b + across * v);
            if (strength > best) {
                best = strength;
                bestU = u;
                bestV = v;
            }
        };
        for (int u = -snapReach; u <= snapReach; u += 2) {
            for (int v = -snapReach; v <= snapReach; v += 2) consider(u, v);
        }
        const int coarseU = bestU, coarseV = bestV;
        for (int u = coarseU - 1; u <= coarseU + 1; ++u) {
            for (int v = coarseV - 1; v <= coarseV + 1; ++v) consider(u, v);
        }
        const cv::Point2d bestA = a + across * bestU, bestB = b + across * bestV;
        lines[i] = {bestA, bestB - bestA};
    }
    std::array<cv::Point2d, 4> snapped;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [p1, d1] = lines[(i + 3) % 4];
        const auto& [p2, d2] = lines[i];
        const double det = d1.x * -d2.y - -d2.x * d1.y;
        if (std::fabs(det) < 1e-9) return corners;
        const cv::Point2d b = p2 - p1;
        const double s = (b.x * -d2.y - -d2.x * b.y) / det;
        snapped[i] = p1 + d1 * s;
        if (std::hypot(snapped[i].x - corners[i].x, snapped[i].y - corners[i].y) > 4 * snapReach) return corners;
    }
    return snapped;
}

OutlineGradients::OutlineGradients(const cv::Mat& bgra, cv::Mat& buffer) {
    cv::GaussianBlur(bgra, buffer, cv::Size(5, 5), 0);
    smooth_ = buffer;
}

cv::Vec2f OutlineGradients::at(int x, int y) const {
    // Neighbours mirrored at the border without repeating the edge pixel, as cv::Sobel does.
    auto mirror = [](int i, int n) { return i < 0 ? std::min(-i, n - 1) : i >= n ? std::max(2 * n - 2 - i, 0) : i; };
    const int left = mirror(x - 1, smooth_.cols), right = mirror(x + 1, smooth_.cols);
    const cv::Vec4b* above = smooth_.ptr<cv::Vec4b>(mirror(y - 1, smooth_.rows));
    const cv::Vec4b* row = smooth_.ptr<cv::Vec4b>(y);
    const cv::Vec4b* below = smooth_.ptr<cv::Vec4b>(mirror(y + 1, smooth_.rows));
    int strongestX = 0, strongestY = 0, most = -1;
    for (int c = 0; c < 3; ++c) {
        // 3x3 Sobel: four times the grey-level step per pixel.
        const int dx = (above[right][c] - above[left][c]) + 2 * (row[right][c] - row[left][c]) +
                       (below[right][c] - below[left][c]);
        const int dy = (below[left][c] - above[left][c]) + 2 * (below[x][c] - above[x][c]) +
                       (below[right][c] - above[right][c]);
        const int m = dx * dx + dy * dy;
        if (m > most) {
            most = m;
            strongestX = dx;
            strongestY = dy;
        }
    }
    return {0.25f * static_cast<float>(strongestX), 0.25f * static_cast<float>(strongestY)};
}

double outlineSupport(const OutlineGradients& gradients, const std::array<cv::Point2d, 4>& corners) {
    double score = 1.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const SideSupport side = sideSupport(gradients, corners[i], corners[(i + 1) % 4]);
        const double sideScore = side.longestGap > longestGapFraction ? std::min(side.supported, brokenSideScore)
                                                                       : side.supported;
        score = std::min(score, sideScore);
    }
    return score;
}

double meanSideSupport(const OutlineGradients& gradients, const std::array<cv::Point2d, 4>& corners) {
    double sum = 0;
    for (std::size_t i = 0; i < 4; ++i) sum += sideSupport(gradients, corners[i], corners[(i + 1) % 4]).supported;
    return sum / 4;
}

}  // namespace orvanta
