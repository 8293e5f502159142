// A 2-D affine transform, the form every image warp and landmark fit shares.
//
// (a, b, c, d, tx, ty) maps a point (x, y) to (a·x + c·y + tx, b·x + d·y + ty),
// the same six numbers and order as a CoreGraphics/Cairo affine matrix. A
// similarity (scale, rotation, translation) has c = −b and d = a.
//
//   AffineTransform t{2, 0, 0, 2, 10, 0};        // scale by 2, then move right by 10
//   cv::Point2d p = t.apply({1, 1});              // (12, 2)
//   cv::Point2d back = t.inverted()->apply(p);    // (1, 1)
#pragma once

#include <cmath>
#include <optional>

#include <opencv2/core/types.hpp>

namespace orvanta {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }

    cv::Point2d apply(cv::Point2d p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // This transform followed by `next`: p ↦ next.apply(apply(p)).
    AffineTransform followedBy(const AffineTransform& next) const {
        return {next.a * a + next.c * b,         next.b * a + next.d * b,
                next.a * c + next.c * d,         next.b * c + next.d * d,
                next.a * tx + next.c * ty + next.tx, next.b * tx + next.d * ty + next.ty};
    }

    double determinant() const { return a * d - b * c; }

    // Nothing when the transform collapses the plane (or holds a non-number).
    std::optional<AffineTransform> inverted() const {
        const double det = determinant();
        if (!std::isfinite(det) || det == 0) return std::nullopt;
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return AffineTransform{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace orvanta
