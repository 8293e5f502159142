// The eye patch of one frame and the difference of two.
#include "liveness/eye_appearance.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace orvanta::EyeAppearance {

std::optional<std::vector<float>> patch(const Image& image, const std::vector<LandmarkPoint>& landmarks,
                                        LandmarkRegion eye) {
    std::vector<cv::Point2d> points;
    for (const LandmarkPoint& p : landmarks)
        if (p.region == eye) points.emplace_back(p.point.x, p.point.y);
    // Points are gathered in the order they appear in `landmarks`, so the first eye point found
    // there is taken as one corner.
    if (points.size() < 2 || image.isEmpty()) return std::nullopt;
    const cv::Point2d first = points.front();
    // The other corner is the point farthest from the first; among equally distant points
    // max_element keeps the earliest.
    const cv::Point2d other = *std::max_element(points.begin(), points.end(), [&](cv::Point2d l, cv::Point2d r) {
        return cv::norm(l - first) < cv::norm(r - first);
    });
    const double span = cv::norm(other - first);
    if (span < 4) return std::nullopt;

    // Left to right along the corner line, whichever corner comes first.
    const cv::Point2d from = first.x <= other.x ? first : other;
    const cv::Point2d to = first.x <= other.x ? other : first;
    // along is a unit vector and across is it turned a quarter; with y pointing down, along (1, 0)
    // gives across (0, 1), so patch rows run downward in the image.
    const cv::Point2d along = (to - from) * (1.0 / span);
    const cv::Point2d across(-along.y, along.x);
    const cv::Point2d centre = (from + to) * 0.5;
    const double length = 1.4 * span, height = 0.7 * span;
    // Patch sample (u, v) maps to centre + (u/W - 1/2)·length·along + (v/H - 1/2)·height·across.
    const cv::Point2d ax = along * (length / patchWidth);
    const cv::Point2d ay = across * (height / patchHeight);
    // The half-sample shift puts each sample at the centre of its cell; for a 20-pixel span the
    // box is 28 by 14 pixels and a sample step is 1.75 pixels each way.
    const cv::Point2d origin = centre - along * (length / 2) - across * (height / 2) + (ax + ay) * 0.5;
    const cv::Matx23d toImage(ax.x, ay.x, origin.x, ax.y, ay.y, origin.y);

    cv::Mat grey;
    // The image is read as four-channel BGRA.
    cv::cvtColor(image.mat(), grey, cv::COLOR_BGRA2GRAY);
    cv::Mat sampled;
    // WARP_INVERSE_MAP makes warpAffine treat toImage as the patch-to-image map built above;
    // BORDER_REPLICATE gives samples outside the image the nearest edge pixel.
    cv::warpAffine(grey, sampled, cv::Mat(toImage), cv::Size(patchWidth, patchHeight),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);

    std::vector<float> values;
    values.reserve(patchWidth * patchHeight);
    double sum = 0, squares = 0;
    for (int y = 0; y < patchHeight; ++y) {
        for (int x = 0; x < patchWidth; ++x) {
            const double v = sampled.at<std::uint8_t>(y, x);
            values.push_back(static_cast<float>(v));
            sum += v;
            squares += v * v;
        }
    }
    const double n = static_cast<double>(values.size());
    const double mean = sum / n;
    // Population spread over the 128 samples; rounding can push the variance just below 0, hence
    // the max, and the negated test below also rejects NaN.
    const double spread = std::sqrt(std::max(0.0, squares / n - mean * mean));
    if (!(spread >= 1.0)) return std::nullopt;
    for (float& v : values) v = static_cast<float>((v - mean) / spread);
    return values;
}

double difference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return 2.0;
    double product = 0;
    for (std::size_t k = 0; k < a.size(); ++k) product += static_cast<double>(a[k]) * b[k];
    // With both patches at zero mean and unit population spread, the mean product is their
    // correlation: identical patches give 1 − 1 = 0, and one the negative of the other gives 2.
    return 1.0 - product / static_cast<double>(a.size());
}

}  // namespace orvanta::EyeAppearance
