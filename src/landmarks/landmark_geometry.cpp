// Landmark geometry: region conversion, similarity fit, normalised DLT
// homography with Tukey-biweight refits, projection and median.
#include "landmarks/landmark_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvanta::LandmarkGeometry {

namespace {

// Ascending, with non-numbers after every number, so sorting never breaks.
bool ascendingNumbersFirst(double lhs, double rhs) { return lhs < rhs || (!std::isnan(lhs) && std::isnan(rhs)); }

// Row-major 3 × 3 product; as a point map, lhs is applied after rhs.
Homography multiply(const Homography& lhs, const Homography& rhs) {
    Homography product;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += lhs[row * 3 + k] * rhs[k * 3 + col];
            product.h[static_cast<std::size_t>(row * 3 + col)] = sum;
        }
    return product;
}

cv::Point2d normalize(const Normalization& n, cv::Point2d p) {
    return {n.scale * (p.x - n.centre.x), n.scale * (p.y - n.centre.y)};
}

}  // namespace

// Converts each normalised point in region order; reserving first avoids regrowth.
std::vector<PixelPoint> pointsInPixels(const FaceLandmarkRegion& region, cv::Size2d imageSize) {
    std::vector<PixelPoint> points;
    points.reserve(region.pointCount());
    for (NormalizedPoint p : region.normalizedPoints()) points.push_back(toPixels(p, imageSize));
    return points;
}

// Mean of the region's pixel points; an empty region gives nothing.
std::optional<PixelPoint> centroid(const FaceLandmarkRegion& region, cv::Size2d imageSize) {
    const std::vector<PixelPoint> points = pointsInPixels(region, imageSize);
    if (points.empty()) return std::nullopt;
    double sumX = 0, sumY = 0;
    for (const PixelPoint& p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    const auto count = static_cast<double>(points.size());
    return PixelPoint{sumX / count, sumY / count};
}

std::optional<PixelPoint> featureCentroid(const FaceLandmarks& landmarks, FaceLandmarkFeature feature,
                                          cv::Size2d imageSize) {
    const FaceLandmarkRegion* region = landmarks.region(feature);
    if (region == nullptr) return std::nullopt;
    return centroid(*region, imageSize);
}

// Prefers the pupil region and falls back to the eye outline when the pupil region is absent or
// empty.
std::optional<PixelPoint> eyeCentre(const FaceLandmarks& landmarks, FaceLandmarkFeature pupil,
                                    FaceLandmarkFeature eye, cv::Size2d imageSize) {
    if (auto centre = featureCentroid(landmarks, pupil, imageSize)) return centre;
    return featureCentroid(landmarks, eye, imageSize);
}

// Pixel distance between the two eye centres; nothing when either side has no usable region.
std::optional<double> interocularDistance(const FaceLandmarks& landmarks, cv::Size2d imageSize) {
    const auto left = eyeCentre(landmarks, FaceLandmarkFeature::leftPupil, FaceLandmarkFeature::leftEye, imageSize);
    if (!left) return std::nullopt;
    const auto right =
        eyeCentre(landmarks, FaceLandmarkFeature::rightPupil, FaceLandmarkFeature::rightEye, imageSize);
    if (!right) return std::nullopt;
    return std::hypot(left->x - right->x, left->y - right->y);
}

// Bounding-box height over width of at least three points; for example, (0,0), (4,1), (2,2) gives
// 2 / 4 = 0.5. A zero or NaN width gives nothing.
std::optional<double> aspectRatio(const FaceLandmarkRegion& region, cv::Size2d imageSize) {
    const std::vector<PixelPoint> points = pointsInPixels(region, imageSize);
    if (points.size() <= 2) return std::nullopt;
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const PixelPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double width = maxX - minX;
    if (!(width > 0)) return std::nullopt;
    return (maxY - minY) / width;
}

// Regions follow the order of allLandmarkRegions, missing ones are skipped, and the index restarts
// at 0 in each region.
std::vector<LandmarkPoint> extractLandmarkPoints(const FaceLandmarks& landmarks, cv::Size2d imageSize) {
    std::vector<LandmarkPoint> result;
    for (LandmarkRegion region : allLandmarkRegions) {
        const FaceLandmarkRegion* points = landmarks.region(landmarkFeature(region));
        if (points == nullptr) continue;
        int index = 0;
        for (const PixelPoint& p : pointsInPixels(*points, imageSize)) result.push_back({p, region, index++});
    }
    return result;
}

// Closed-form least-squares similarity about the means: a = A/S and b = B/S are the scale times
// the cosine and sine of the rotation. Source (0,0),(1,0) to target (0,0),(0,2) gives A = 0, B =
// 1, S = 0.5, so a = 0, b = 2 and tx = ty = 0: a quarter turn with scale 2.
std::optional<AffineTransform> fitSimilarity(const std::vector<cv::Point2d>& source,
                                             const std::vector<cv::Point2d>& target) {
    const std::size_t n = source.size();
    if (n != target.size() || n < 2) return std::nullopt;
    cv::Point2d sourceMean(0, 0), targetMean(0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        sourceMean += source[i];
        targetMean += target[i];
    }
    sourceMean /= static_cast<double>(n);
    targetMean /= static_cast<double>(n);

    double A = 0, B = 0, S = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const cv::Point2d p = source[i] - sourceMean;
        const cv::Point2d q = target[i] - targetMean;
        A += p.x * q.x + p.y * q.y;
        B += p.x * q.y - p.y * q.x;
        S += p.x * p.x + p.y * p.y;
    }
    // When all source points coincide there is no spread, and so no fit.
    if (!(S > 0)) return std::nullopt;
    const double a = A / S;
    const double b = B / S;
    // The translation carries the rotated and scaled source mean onto the target mean.
    const double tx = targetMean.x - (a * sourceMean.x - b * sourceMean.y);
    const double ty = targetMean.y - (b * sourceMean.x + a * sourceMean.y);
    return AffineTransform{a, b, -b, a, tx, ty};
}

// Moves the centroid to the origin and scales so the mean distance from it is √2: (0,0) and (2,0)
// give centre (1,0) and scale √2. Coincident points give nothing.
std::optional<Normalization> normalizationTransform(const std::vector<cv::Point2d>& points) {
    if (points.empty()) return std::nullopt;
    const auto count = static_cast<double>(points.size());
    cv::Point2d centre(0, 0);
    for (const cv::Point2d& p : points) centre += p;
    centre /= count;
    double distanceSum = 0;
    for (const cv::Point2d& p : points) distanceSum += std::hypot(p.x - centre.x, p.y - centre.y);
    const double meanDistance = distanceSum / count;
    if (!(meanDistance > 1e-8)) return std::nullopt;
    return Normalization{std::sqrt(2.0) / meanDistance, centre};
}

// Gaussian elimination with partial pivoting on copies, then back substitution; a non-square
// system or a pivot under 1e-12 gives nothing.
std::optional<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> matrix, std::vector<double> rhs) {
    const std::size_t n = rhs.size();
    if (matrix.size() != n) return std::nullopt;
    for (const auto& row : matrix)
        if (row.size() != n) return std::nullopt;

    for (std::size_t i = 0; i < n; ++i) {
        std::size_t pivot = i;
        double largest = std::abs(matrix[i][i]);
        for (std::size_t row = i + 1; row < n; ++row) {
            const double magnitude = std::abs(matrix[row][i]);
            if (magnitude > largest) {
                largest = magnitude;
                pivot = row;
            }
        }
        if (largest < 1e-12) return std::nullopt;
        // Moving the largest pivot into place keeps the division by it from amplifying rounding
        // error.
        std::swap(matrix[i], matrix[pivot]);
        std::swap(rhs[i], rhs[pivot]);
        for (std::size_t k = i + 1; k < n; ++k) {
            const double factor = matrix[k][i] / matrix[i][i];
            for (std::size_t col = i; col < n; ++col) matrix[k][col] -= matrix[i][col] * factor;
            rhs[k] -= factor * rhs[i];
        }
    }

    std::vector<double> x(n, 0.0);
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t i = n - 1 - step;
        double sum = 0;
        for (std::size_t j = i + 1; j < n; ++j) sum += matrix[i][j] * x[j];
        if (!(std::abs(matrix[i][i]) > 1e-12)) return std::nullopt;
        x[i] = (rhs[i] - sum) / matrix[i][i];
    }
    return x;
}

// Wraps the fitted map in the two normalisations: target denormalisation, times the normalised
// fit, times source normalisation, so source pixels map straight to target pixels.
Homography denormalizeHomography(const Homography& normalized, const Normalization& source,
                                 const Normalization& target) {
    const double ss = source.scale;
    const Homography sourceNormalization{{ss, 0, -ss * source.centre.x, 0, ss, -ss * source.centre.y, 0, 0, 1}};
    const Homography targetDenormalization{
        {1 / target.scale, 0, target.centre.x, 0, 1 / target.scale, target.centre.y, 0, 0, 1}};
    return multiply(multiply(targetDenormalization, normalized), sourceNormalization);
}

// DLT fit with h8 fixed at 1 in normalised space, where each correspondence adds two rows to 8 × 8
// normal equations. Rows are scaled by √w, so each point's squared error is weighted by w; a zero,
// negative or NaN weight drops the point, though the normalisation still uses every point.
std::optional<Homography> fitHomography(const std::vector<cv::Point2d>& source, const std::vector<cv::Point2d>& target,
                                        const std::optional<std::vector<double>>& weights) {
    const std::size_t n = source.size();
    // Eight unknowns need at least four pairs, at two equations each.
    if (n < 4 || target.size() != n) return std::nullopt;
    if (weights && weights->size() != n) return std::nullopt;
    const auto sourceNormalization = normalizationTransform(source);
    if (!sourceNormalization) return std::nullopt;
    const auto targetNormalization = normalizationTransform(target);
    if (!targetNormalization) return std::nullopt;

    std::vector<std::vector<double>> normalMatrix(8, std::vector<double>(8, 0.0));
    std::vector<double> normalRhs(8, 0.0);
    // Adds row·rowᵀ to the normal matrix and row·rhs to its right-hand side.
    auto accumulate = [&](const std::array<double, 8>& row, double rhs) {
        for (std::size_t r = 0; r < 8; ++r) {
            for (std::size_t c = 0; c < 8; ++c) normalMatrix[r][c] += row[r] * row[c];
            normalRhs[r] += row[r] * rhs;
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double w = weights ? (*weights)[i] : 1.0;
        if (!(w > 0)) continue;
        const double s = std::sqrt(w);
        const cv::Point2d p = normalize(*sourceNormalization, source[i]);
        const cv::Point2d q = normalize(*targetNormalization, target[i]);
        const double x = p.x, y = p.y, u = q.x, t = q.y;
        // The two rows encode u·(h6x + h7y + 1) = h0x + h1y + h2, and the same for t with h3…h5,
        // which is linear in the eight unknowns.
        accumulate({s * x, s * y, s, 0, 0, 0, -s * u * x, -s * u * y}, s * u);
        accumulate({0, 0, 0, s * x, s * y, s, -s * t * x, -s * t * y}, s * t);
    }
    const auto h = solveLinearSystem(std::move(normalMatrix), std::move(normalRhs));
    if (!h) return std::nullopt;
    // After denormalisation h8 generally differs from 1 and is left unscaled.
    const Homography normalized{{(*h)[0], (*h)[1], (*h)[2], (*h)[3], (*h)[4], (*h)[5], (*h)[6], (*h)[7], 1}};
    return denormalizeHomography(normalized, *sourceNormalization, *targetNormalization);
}

// Starts from the unweighted fit and refits twice with Tukey biweights on the pixel residuals; a
// failed refit keeps the previous map.
std::optional<Homography> robustHomography(const std::vector<cv::Point2d>& source,
                                           const std::vector<cv::Point2d>& target) {
    std::optional<Homography> h = fitHomography(source, target);
    if (!h) return std::nullopt;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t n = std::min(source.size(), target.size());
        std::vector<double> residuals(n);
        for (std::size_t i = 0; i < n; ++i) {
            const cv::Point2d projected = project(*h, source[i]);
            residuals[i] = std::hypot(target[i].x - projected.x, target[i].y - projected.y);
        }
        // The 1e-4 floor keeps the scale positive when most points fit exactly.
        const double scale = std::max(1e-4, median(residuals)) * biweightScale;
        std::vector<double> weights(n);
        int positive = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double u = residuals[i] / scale;
            // The weight is (1 − u²)²: a residual of half the scale gets 0.5625, and one at or
            // beyond the scale gets 0.
            weights[i] = u < 1 ? (1 - u * u) * (1 - u * u) : 0.0;
            if (weights[i] > 0) ++positive;
        }
        // With fewer than six points keeping weight, the refit uses uniform weights instead.
        if (positive < 6) weights.assign(source.size(), 1.0);
        if (auto refit = fitHomography(source, target, weights)) h = refit;
    }
    return h;
}

// When w is near zero the division is skipped and the point is returned unchanged.
cv::Point2d project(const Homography& h, cv::Point2d point) {
    const double w = h[6] * point.x + h[7] * point.y + h[8];
    if (!(std::abs(w) > 1e-12)) return point;
    return {(h[0] * point.x + h[1] * point.y + h[2]) / w, (h[3] * point.x + h[4] * point.y + h[5]) / w};
}

// Sorts a copy, so the caller's order is untouched, with NaNs going last. Empty input gives 0; {3,
// 1, 2, 10} sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end(), ascendingNumbersFirst);
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) * 0.5;
}

}  // namespace orvanta::LandmarkGeometry
