// Flat-versus-3D analysis: pair schedule, per-pair homography residuals,
// window aggregation, scores and the diagnostic ratios of the newest face.
#include "liveness/geometry_liveness_result.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "liveness/unit_clamp.h"

namespace orvanta {

namespace {

double length(cv::Point2d v) { return std::hypot(v.x, v.y); }

// The points' pixel positions as plain vectors for the fits.
std::vector<cv::Point2d> positions(const std::vector<LandmarkPoint>& points) {
    std::vector<cv::Point2d> result;
    result.reserve(points.size());
    for (const LandmarkPoint& p : points) result.push_back(toCv(p.point));
    return result;
}

}  // namespace

// ---- point helpers ----------------------------------------------------------

std::map<LandmarkRegion, std::vector<LandmarkPoint>> GeometryLivenessResult::groupByRegion(
    const std::vector<LandmarkPoint>& landmarks) {
    std::map<LandmarkRegion, std::vector<LandmarkPoint>> groups;
    // The map orders regions by enum value; within a region points keep their input order.
    for (const LandmarkPoint& p : landmarks) groups[p.region].push_back(p);
    return groups;
}

std::map<LandmarkRegion, MatchedPoints> GeometryLivenessResult::matchedRegionPoints(
    const std::vector<LandmarkPoint>& a, const std::vector<LandmarkPoint>& b) {
    auto groupsA = groupByRegion(a);
    auto groupsB = groupByRegion(b);
    auto byIndex = [](const LandmarkPoint& l, const LandmarkPoint& r) { return l.indexInRegion < r.indexInRegion; };

    std::map<LandmarkRegion, MatchedPoints> matched;
    // Only regions present in both frames with the same non-zero count are kept; a region whose
    // count differs between frames is dropped whole, not partly matched.
    for (auto& [region, pointsA] : groupsA) {
        auto found = groupsB.find(region);
        if (found == groupsB.end()) continue;
        auto& pointsB = found->second;
        if (pointsA.empty() || pointsA.size() != pointsB.size()) continue;
        // Sorting by indexInRegion makes the k-th point on each side the same landmark; the stable
        // sort keeps repeated indices in their input order.
        std::stable_sort(pointsA.begin(), pointsA.end(), byIndex);
        std::stable_sort(pointsB.begin(), pointsB.end(), byIndex);
        matched[region] = MatchedPoints{positions(pointsA), positions(pointsB)};
    }
    return matched;
}

MatchedPoints GeometryLivenessResult::regionPoints(const std::map<LandmarkRegion, MatchedPoints>& matched,
                                                   const std::vector<LandmarkRegion>& regions) {
    MatchedPoints result;
    // The map walks regions in their declared order.
    for (const auto& [region, points] : matched) {
        if (std::find(regions.begin(), regions.end(), region) == regions.end()) continue;
        // Each kept region appends equally many points to a and b, so the two lists stay
        // index-aligned across regions.
        result.a.insert(result.a.end(), points.a.begin(), points.a.end());
        result.b.insert(result.b.end(), points.b.begin(), points.b.end());
    }
    return result;
}

std::optional<cv::Point2d> GeometryLivenessResult::meanPoint(const std::vector<cv::Point2d>* points) {
    // A null pointer stands for a region the caller's lookup did not find.
    if (points == nullptr || points->empty()) return std::nullopt;
    cv::Point2d sum(0, 0);
    for (const cv::Point2d& p : *points) sum += p;
    const double n = static_cast<double>(points->size());
    return cv::Point2d(sum.x / n, sum.y / n);
}

std::vector<double> GeometryLivenessResult::reprojectionErrors(const std::vector<cv::Point2d>& a,
                                                               const std::vector<cv::Point2d>& b, const Homography& h,
                                                               double scale) {
    std::vector<double> errors;
    const std::size_t n = std::min(a.size(), b.size());
    errors.reserve(n);
    // Each error is the distance from the later point to the earlier point mapped through h, over
    // scale; with scale the interocular distance, 0.01 means one hundredth of the eye distance.
    // Only the first min(a, b) pairs are used.
    for (std::size_t k = 0; k < n; ++k) errors.push_back(length(b[k] - LandmarkGeometry::project(h, a[k])) / scale);
    return errors;
}

std::vector<cv::Point2d> GeometryLivenessResult::residualVectors(const std::vector<cv::Point2d>& a,
                                                                 const std::vector<cv::Point2d>& b,
                                                                 const Homography& h, double scale) {
    std::vector<cv::Point2d> vectors;
    const std::size_t n = std::min(a.size(), b.size());
    vectors.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The same residual as reprojectionErrors, kept as a vector so its direction can be
        // averaged.
        const cv::Point2d v = b[k] - LandmarkGeometry::project(h, a[k]);
        vectors.emplace_back(v.x / scale, v.y / scale);
    }
    return vectors;
}

std::vector<double> GeometryLivenessResult::displacementLengths(const std::vector<cv::Point2d>& a,
                                                                const std::vector<cv::Point2d>& b) {
    std::vector<double> lengths;
    const std::size_t n = std::min(a.size(), b.size());
    lengths.reserve(n);
    // Raw pixel displacements, not divided by any scale.
    for (std::size_t k = 0; k < n; ++k) lengths.push_back(length(b[k] - a[k]));
    return lengths;
}

// ---- one pair -----------------------------------------------------------------

std::optional<FramePairMeasure> GeometryLivenessResult::analyzePair(const LivenessFrame& earlier,
                                                                    const LivenessFrame& later) {
    // The later frame's interocular distance scales every residual and the motion, so it must be
    // above 0; the negated test also rejects NaN.
    if (!earlier.hasReliableLandmarks || !later.hasReliableLandmarks) return std::nullopt;
    if (!later.interocularDistance || !(*later.interocularDistance > 0)) return std::nullopt;
    const double d = *later.interocularDistance;

    const auto matched = matchedRegionPoints(earlier.landmarks, later.landmarks);
    const MatchedPoints fit = regionPoints(matched, fitRegions);
    const MatchedPoints probe = regionPoints(matched, probeRegions);
    const MatchedPoints eyes = regionPoints(matched, eyeRegions);
    // Six or more fit points are required, above the four fitHomography needs, and the probe
    // averages below need two or more points.
    if (fit.a.size() < 6 || probe.a.size() < 2) return std::nullopt;

    // The views of a plane in two frames are related by a homography, so for a flat face every
    // point should follow this fit closely.
    const std::optional<Homography> h = LandmarkGeometry::robustHomography(fit.a, fit.b);
    if (!h) return std::nullopt;

    std::vector<double> eyeErrors = reprojectionErrors(eyes.a, eyes.b, *h, d);
    // With fewer than two matched eye points the fit residual is measured on the fit points
    // themselves.
    if (eyeErrors.size() < 2) eyeErrors = reprojectionErrors(fit.a, fit.b, *h, d);

    FramePairMeasure m;
    m.fitResidual = LandmarkGeometry::median(eyeErrors);

    const std::vector<cv::Point2d> residuals = residualVectors(probe.a, probe.b, *h, d);
    std::vector<double> lengths;
    lengths.reserve(residuals.size());
    cv::Point2d sum(0, 0);
    for (const cv::Point2d& v : residuals) {
        lengths.push_back(length(v));
        sum += v;
    }
    // Median probe residual, in interocular distances.
    m.probeResidual = LandmarkGeometry::median(lengths);

    const double count = static_cast<double>(residuals.size());
    const double meanLength = std::accumulate(lengths.begin(), lengths.end(), 0.0) / count;
    const cv::Point2d meanVector(sum.x / count, sum.y / count);
    // The length of the mean residual vector over the mean residual length: residuals (1, 0) and
    // (1, 0) give 1, (1, 0) and (−1, 0) give 0, and all-zero residuals give 0.
    m.coherence = meanLength > 1e-8 ? length(meanVector) / meanLength : 0.0;

    // The 0.002 floor keeps a near-perfect fit from inflating the ratio: probe 0.01 over fit 0.001
    // gives 0.01 / 0.002 = 5.
    m.excessRatio = m.probeResidual / std::max(0.002, m.fitResidual);

    const std::vector<double> moved = displacementLengths(fit.a, fit.b);
    // Mean fit-point displacement, in interocular distances of the later frame.
    m.motion = std::accumulate(moved.begin(), moved.end(), 0.0) / (d * static_cast<double>(fit.a.size()));
    return m;
}

// ---- the window ---------------------------------------------------------------

std::vector<FramePair> GeometryLivenessResult::pairSchedule(std::size_t n) {
    std::vector<FramePair> pairs;
    if (n < 2) return pairs;
    // Adjacent pairs weigh 1, half-window pairs 2 and the end-to-end pair 3; n = 6 gives (0,1) …
    // (4,5), then (0,3), (1,4), (2,5), then (0,5), nine in all; n = 3 gives (0,1), (1,2), (0,2); n
    // = 2 only (0,1).
    for (std::size_t j = 1; j < n; ++j) pairs.push_back({j - 1, j, 1});
    if (n >= 5) {
        const std::size_t span = n / 2;
        for (std::size_t l = 0; l + span < n; ++l) pairs.push_back({l, l + span, 2});
    }
    if (n > 2) pairs.push_back({0, n - 1, 3});
    return pairs;
}

std::optional<double> GeometryLivenessResult::yawRangeDegrees(const std::vector<LivenessFrame>& frames) {
    std::vector<double> degrees;
    for (const LivenessFrame& f : frames) {
        // Yaw is read as radians and turned into degrees; frames without a yaw are left out.
        if (f.yaw) degrees.push_back(static_cast<double>(*f.yaw) * 180.0 / std::numbers::pi);
    }
    // Three or more yaw readings are needed for a range.
    if (degrees.size() <= 2) return std::nullopt;
    const auto [low, high] = std::minmax_element(degrees.begin(), degrees.end());
    return *high - *low;
}

std::optional<double> GeometryLivenessResult::weightedMedian(const std::vector<double>& values,
                                                             const std::vector<double>& weights) {
    if (values.empty() || values.size() != weights.size()) return std::nullopt;
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) pairs.emplace_back(values[i], weights[i]);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& l, const auto& r) { return l.first < r.first; });

    double total = 0;
    for (const auto& p : pairs) total += p.second;
    if (total > 0) {
        double running = 0;
        for (const auto& p : pairs) {
            running += p.second;
            // Returns the first value at which the running weight reaches half the total: values
            // 1, 2, 3 with weights 1, 1, 3 reach 2.5 only at 3.
            if (running >= total * 0.5) return p.first;
        }
        return pairs.back().first;
    }
    // Weights summing to 0 or less fall back to the plain median.
    return LandmarkGeometry::median(values);
}

std::map<std::string, double> GeometryLivenessResult::diagnostics(const LivenessFrame* newest) {
    std::map<std::string, double> ratios;
    if (newest == nullptr) return ratios;

    const std::optional<double> d = newest->interocularDistance;
    if (d && *d > 0) ratios["interocular"] = *d;

    double faceW = 0;
    double faceH = 0;
    // Face width and height are the bounding box of every landmark of the newest frame, not the
    // detected face box.
    if (!newest->landmarks.empty()) {
        double minX = newest->landmarks[0].point.x, maxX = minX;
        double minY = newest->landmarks[0].point.y, maxY = minY;
        for (const LandmarkPoint& p : newest->landmarks) {
            minX = std::min(minX, p.point.x);
            maxX = std::max(maxX, p.point.x);
            minY = std::min(minY, p.point.y);
            maxY = std::max(maxY, p.point.y);
        }
        faceW = maxX - minX;
        faceH = maxY - minY;
    }
    if (faceW > 0 && d && *d > 0) ratios["eye / faceW"] = *d / faceW;

    std::map<LandmarkRegion, std::vector<cv::Point2d>> points;
    for (const auto& [region, list] : groupByRegion(newest->landmarks)) points[region] = positions(list);
    auto pointsOf = [&](LandmarkRegion region) -> const std::vector<cv::Point2d>* {
        auto found = points.find(region);
        return found == points.end() ? nullptr : &found->second;
    };

    const auto leftEye = meanPoint(pointsOf(LandmarkRegion::leftEye));
    const auto rightEye = meanPoint(pointsOf(LandmarkRegion::rightEye));
    const auto nose = meanPoint(pointsOf(LandmarkRegion::nose));
    // Missing eyes or nose, or a box of no height, end the map here, since every later ratio needs
    // them.
    if (!leftEye || !rightEye || !nose || faceH <= 0) return ratios;

    const cv::Point2d eyeMid((leftEye->x + rightEye->x) * 0.5, (leftEye->y + rightEye->y) * 0.5);
    ratios["nose-eye / faceH"] = length(*nose - eyeMid) / faceH;

    const auto* lips = pointsOf(LandmarkRegion::outerLips);
    const auto mouth = meanPoint(lips);
    if (!mouth) return ratios;
    const double noseMouth = length(*mouth - *nose);
    ratios["nose-mouth / faceH"] = noseMouth / faceH;

    if (faceW > 0) {
        // lips is non-null here because mouth was found; mouth width is the x extent of the
        // outer-lip points.
        const auto [low, high] = std::minmax_element(lips->begin(), lips->end(),
                                                     [](const cv::Point2d& l, const cv::Point2d& r) { return l.x < r.x; });
        ratios["mouthW / faceW"] = (high->x - low->x) / faceW;
    }
    if (d && noseMouth > 0) ratios["eye / nose-mouth"] = *d / noseMouth;
    return ratios;
}

GeometryLivenessResult GeometryLivenessResult::analyze(const std::vector<LivenessFrame>& frames,
                                                       const GeometryLivenessConfig& config) {
    GeometryLivenessResult result;
    const LivenessFrame* newest = frames.empty() ? nullptr : &frames.back();
    // The landmark count and diagnostics come from the newest frame even when too few frames
    // remain for pair analysis.
    result.validLandmarkCount = newest ? static_cast<int>(newest->landmarks.size()) : 0;
    result.diagnosticRatios = diagnostics(newest);
    if (frames.size() < 3) return result;

    // A minimum of 0 or less always leaves the gate open, since a range is never negative; a
    // positive minimum keeps it closed unless three or more yaw readings span at least that much.
    bool yawGateOpen = config.minYawRangeDegrees <= 0;
    if (const auto range = yawRangeDegrees(frames)) {
        yawGateOpen = *range >= config.minYawRangeDegrees;
        result.diagnosticRatios["yaw range (deg)"] = *range;
    }

    std::vector<double> fits, probes, excesses, coherences, motions, weights;
    for (const FramePair& pair : pairSchedule(frames.size())) {
        const auto m = analyzePair(frames[pair.earlier], frames[pair.later]);
        if (!m) {
            // Only pairs analyzePair refuses count as rejected; pairs below minPairMotion are
            // dropped without counting.
            ++result.rejectedPairCount;
            continue;
        }
        if (m->motion < config.minPairMotion) continue;
        fits.push_back(m->fitResidual);
        probes.push_back(m->probeResidual);
        excesses.push_back(m->excessRatio);
        coherences.push_back(m->coherence);
        motions.push_back(m->motion);
        // The schedule weight goes with each kept pair into the weighted medians, so the
        // end-to-end pair counts three times as much as an adjacent one.
        weights.push_back(pair.weight);
    }

    result.pairsAnalyzed = static_cast<int>(fits.size());
    if (!fits.empty()) {
        result.medianFitResidual = LandmarkGeometry::median(fits);
        result.medianProbeResidual = LandmarkGeometry::median(probes);
        result.motionMagnitude = std::accumulate(motions.begin(), motions.end(), 0.0) / static_cast<double>(motions.size());
    }
    // weightedMedian gives nothing when no pair was kept, which leaves the scores below at their
    // defaults.
    result.excessRatio = weightedMedian(excesses, weights);
    result.coherence = weightedMedian(coherences, weights);

    // Both medians, an open yaw gate and at least two kept pairs are needed before any score is
    // set.
    if (result.excessRatio && result.coherence && yawGateOpen && result.pairsAnalyzed >= 2) {
        double s1 = 1.0 - config.coherenceBase;
        // The floor keeps the divisor positive when coherenceBase is 0.99 or more.
        if (s1 <= 0.01) s1 = 0.01;
        double s2 = config.excessHigh - config.excessLow;
        // The floor keeps the divisor positive when the excess band is narrower than 0.01 or
        // inverted.
        if (s2 <= 0.01) s2 = 0.01;
        const auto c = static_cast<float>(c01((*result.coherence - config.coherenceBase) / s1));
        const auto e = static_cast<float>(c01((*result.excessRatio - config.excessLow) / s2));
        const auto q = static_cast<float>(c01(static_cast<double>(result.pairsAnalyzed) / 6.0));
        // For c = 0.5 and e = 0.8 the score is (0.35 + 0.325) · 0.8 = 0.54; with e at 0 the score
        // is 0 whatever the coherence.
        result.planarResidualScore = (0.35f + 0.65f * c) * e;
        // The pair count enters as pairsAnalyzed / 6 before c01, so three kept pairs give 0.5;
        // with c = 0.5 and q = 0.5 the confidence is 0.75 · 0.5 = 0.375.
        result.planarConfidence = (0.5f + 0.5f * c) * q;
    }
    return result;
}

}  // namespace orvanta
