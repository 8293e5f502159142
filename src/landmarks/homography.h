// A plane-to-plane projective map: a 3 × 3 matrix in row-major order.
//
// [h0 h1 h2; h3 h4 h5; h6 h7 h8] maps a source point (x, y) to the target
// point ((h0·x + h1·y + h2) / w, (h3·x + h4·y + h5) / w) with w = h6·x + h7·y + h8
// (LandmarkGeometry::project). Fitted homographies are not rescaled: h8 is
// whatever the fit gives.
//
//   std::optional<Homography> h = LandmarkGeometry::robustHomography(before, after);
//   cv::Point2d moved = LandmarkGeometry::project(*h, before[0]);
#pragma once

#include <array>

namespace orvanta {

struct Homography {
    std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};

    double operator[](int i) const { return h[static_cast<std::size_t>(i)]; }
    bool operator==(const Homography&) const = default;
};

}  // namespace orvanta
