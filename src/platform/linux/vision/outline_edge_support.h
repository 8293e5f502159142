// How well a quadrilateral's sides run along edges of the image: for each
// side, the share of its length where the image has an edge across it (the
// gradient at right angles to the side, with one polarity along the whole
// side) and the longest stretch without one. An outline that something stands
// in front of (a door frame behind a head) loses a long stretch of one side;
// the outline of a device held up in view keeps all four.
//
//   cv::Mat buffer;                                // kept between frames
//   const OutlineGradients gradients(bgra, buffer);
//   double confidence = outlineSupport(gradients, corners);
#pragma once

#include <array>

#include <opencv2/core.hpp>

namespace orvanta {

// Per-pixel gradient of a lightly smoothed colour image, from the colour
// channel whose gradient is the strongest there (so that a dark bezel on a
// dark-green car still shows an edge). Only the smoothing is done up front:
// the gradient (3x3 Sobel, borders mirrored) is worked out at the pixels that
// the sides are sampled at, a small share of the image.
class OutlineGradients {
public:
    // `bgra`: 8-bit, four channels (blue, green, red, alpha); alpha is left out.
    // The smoothed image is written into `buffer`, which is reused when it
    // has the size already; the gradients share it, so it must outlive them
    // unchanged.
    OutlineGradients(const cv::Mat& bgra, cv::Mat& buffer);

    // Grey levels per pixel; (x, y) inside the image.
    cv::Vec2f at(int x, int y) const;
    int width() const { return smooth_.cols; }
    int height() const { return smooth_.rows; }

private:
    cv::Mat smooth_;  // CV_8UC4
};

// 0 to 1: the least-supported side's share of supported length, or at most
// `brokenSideScore` when one side has a stretch longer than
// `longestGapFraction` of its length without support. Corners in pixels, in
// order round the outline.
double outlineSupport(const OutlineGradients& gradients, const std::array<cv::Point2d, 4>& corners);

// 0 to 1: the sides' mean share of supported length, gaps aside; a cheap
// first look at whether an outline is worth moving onto the edges.
double meanSideSupport(const OutlineGradients& gradients, const std::array<cv::Point2d, 4>& corners);

// The corners moved so that each side lies on the strongest straight edge
// within a few pixels of it (each end of a side moves at right angles to it
// by up to 6 pixels): corners traced off by a picture's content or a rounded
// corner settle on the outline.
std::array<cv::Point2d, 4> snapToEdges(const OutlineGradients& gradients, const std::array<cv::Point2d, 4>& corners);

// The stretch (share of a side) without edge support that marks an outline as broken.
inline constexpr double longestGapFraction = 0.15;
inline constexpr double brokenSideScore = 0.5;

}  // namespace orvanta
