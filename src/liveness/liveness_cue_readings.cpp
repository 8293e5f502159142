// What each of the five liveness cues reads from the frames of a window.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "landmarks/landmark_geometry.h"
#include "liveness/eye_appearance.h"
#include "liveness/liveness_analyzer.h"
#include "liveness/unit_clamp.h"

namespace orvanta {

namespace {

// 12 degrees, and the further 15 degrees over which the depth-pose confidence grows.
constexpr double minimumYawSpan = 0.20943951023931953;
constexpr double yawSpanForFullConfidence = 0.2617993877991494;

}  // namespace

std::map<LivenessCue, CueReading> LivenessAnalyzer::cueReadings(const std::vector<LivenessFrame>& frames,
                                                                const GeometryLivenessResult& geometry) {
    const LivenessFrame* newest = frames.empty() ? nullptr : &frames.back();
    std::map<LivenessCue, CueReading> readings;
    readings[LivenessCue::glossGlare] = glossReading(newest);
    if (newest && newest->deviceOverlapFraction) {
        readings[LivenessCue::deviceDetected] = {static_cast<float>(c01(*newest->deviceOverlapFraction)), 1.0f};
    } else {
        readings[LivenessCue::deviceDetected] = {};
    }
    readings[LivenessCue::flatVs3D] = flatVs3DReading(frames, geometry);
    readings[LivenessCue::depthPose] = depthPoseReading(frames, geometry);
    readings[LivenessCue::blink] = blinkReading(frames);
    return readings;
}

CueReading LivenessAnalyzer::glossReading(const LivenessFrame* newest) {
    if (newest == nullptr || !newest->glare) return {};
    const float fraction = newest->glare->specularFraction;
    const float cluster = newest->glare->specularClusterRatio;
    const auto width = static_cast<float>(newest->glare->cropPixelWidth);
    CueReading reading;
    reading.level = c01f((fraction - 0.01f) / 0.07f) * (0.3f + 0.7f * c01f((cluster - 0.3f) / 0.7f));
    reading.confidence = c01f((width - 50.0f) / 80.0f);
    return reading;
}

namespace {

// The depth-pose samples of a window: nose offsets and tan(yaw) of the frames
// with reliable landmarks, a nose offset and a yaw.
struct NoseSamples {
    std::vector<double> offsets;
    std::vector<double> tangents;
};

NoseSamples noseSamples(const std::vector<LivenessFrame>& frames) {
    NoseSamples samples;
    for (const LivenessFrame& f : frames) {
        if (!f.noseOffsetRatio || !f.yaw || !f.hasReliableLandmarks) continue;
        samples.offsets.push_back(*f.noseOffsetRatio);
        samples.tangents.push_back(static_cast<double>(std::tan(*f.yaw)));
    }
    return samples;
}

// Whether the nose travels along tan(yaw) as far as a nose standing out of a
// head does, and stands out of its scatter about that line.
bool noseTravelsLikeAHead(const NoseSamples& samples) {
    const std::vector<double>& tangents = samples.tangents;
    const std::vector<double>& offsets = samples.offsets;
    const auto slope = LivenessAnalyzer::fittedSlope(tangents, offsets);
    if (!slope || *slope < LivenessAnalyzer::minimumNoseSlope) return false;
    const double meanT = std::accumulate(tangents.begin(), tangents.end(), 0.0) / static_cast<double>(tangents.size());
    const double meanX = std::accumulate(offsets.begin(), offsets.end(), 0.0) / static_cast<double>(offsets.size());
    double squaredScatter = 0;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const double residual = offsets[k] - (meanX + *slope * (tangents[k] - meanT));
        squaredScatter += residual * residual;
    }
    const double scatter = std::sqrt(squaredScatter / static_cast<double>(offsets.size()));
    const auto [low, high] = std::minmax_element(tangents.begin(), tangents.end());
    const double travel = *slope * (*high - *low);
    return travel > LivenessAnalyzer::minimumNoseTravelOverScatter * scatter;
}

// The yaw span of the samples in radians, when there are enough of them and it exceeds the minimum.
std::optional<double> turnSpan(const NoseSamples& samples) {
    if (samples.offsets.size() < 4) return std::nullopt;
    const auto [low, high] = std::minmax_element(samples.tangents.begin(), samples.tangents.end());
    const double span = std::fabs(std::atan(*high) - std::atan(*low));
    if (span <= minimumYawSpan) return std::nullopt;
    return span;
}

}  // namespace

CueReading LivenessAnalyzer::depthPoseReading(const std::vector<LivenessFrame>& frames) {
    const NoseSamples samples = noseSamples(frames);
    const std::optional<double> span = turnSpan(samples);
    if (!span) return {};
    const auto r = pearsonCorrelation(samples.offsets, samples.tangents);
    if (!r) return {};
    const auto confidence = static_cast<float>(c01((*span - minimumYawSpan) / yawSpanForFullConfidence));
    // A nose that follows the turn but moves less than one standing out of
    // the face does is a picture of a nose (see minimumNoseSlope); a nose
    // that scatters about the line nearly as far as it travels along it is
    // landmark noise that the pose solved from the same points follows.
    if (!noseTravelsLikeAHead(samples)) return {0.0f, confidence};
    return {static_cast<float>(c01((*r + 1.0) * 0.5)), confidence};
}

CueReading LivenessAnalyzer::depthPoseReading(const std::vector<LivenessFrame>& frames,
                                              const GeometryLivenessResult& geometry) {
    CueReading reading = depthPoseReading(frames);
    // A nose that moves like a head's on a face that stays a plane is a
    // picture turned in perspective (see minimumDepthPoseParallax).
    if (!(geometry.planarResidualScore >= minimumDepthPoseParallax)) reading.level = 0.0f;
    return reading;
}

bool LivenessAnalyzer::noseMovesLikeAHead(const std::vector<LivenessFrame>& frames) {
    const NoseSamples samples = noseSamples(frames);
    return turnSpan(samples) && noseTravelsLikeAHead(samples);
}

CueReading LivenessAnalyzer::flatVs3DReading(const std::vector<LivenessFrame>& frames,
                                             const GeometryLivenessResult& geometry) {
    if (!noseMovesLikeAHead(frames)) return {0.0f, geometry.planarConfidence};
    return {geometry.planarResidualScore, geometry.planarConfidence};
}

namespace {

// The centred sums of a paired series: Σdx·dy, Σdx², Σdy² about the means.
struct CentredSums {
    double sxy = 0, sxx = 0, syy = 0;
};

std::optional<CentredSums> centredSums(const std::vector<double>& xs, const std::vector<double>& ys) {
    const std::size_t n = xs.size();
    if (n < 2 || ys.size() != n) return std::nullopt;
    double meanX = 0, meanY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanX += xs[i];
        meanY += ys[i];
    }
    meanX /= static_cast<double>(n);
    meanY /= static_cast<double>(n);
    CentredSums sums;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = xs[i] - meanX;
        const double dy = ys[i] - meanY;
        sums.sxy += dx * dy;
        sums.sxx += dx * dx;
        sums.syy += dy * dy;
    }
    return sums;
}

}  // namespace

std::optional<double> LivenessAnalyzer::fittedSlope(const std::vector<double>& xs, const std::vector<double>& ys) {
    const std::optional<CentredSums> sums = centredSums(xs, ys);
    if (!sums || !(sums->sxx > 0)) return std::nullopt;
    return sums->sxy / sums->sxx;
}

std::optional<double> LivenessAnalyzer::pearsonCorrelation(const std::vector<double>& xs, const std::vector<double>& ys) {
    const std::optional<CentredSums> sums = centredSums(xs, ys);
    if (!sums || !(sums->sxx > 0) || !(sums->syy > 0)) return std::nullopt;
    return sums->sxy / (std::sqrt(sums->syy) * std::sqrt(sums->sxx));
}

namespace {

// How an eye's openness dips at `dip`, with `before` and `after` the open
// frames that bound the blink: its value there against its widest, and its
// depth below its median outside the blink against its largest
// frame-to-frame change outside the blink.
bool eyeDips(const std::vector<double>& eye, std::size_t dip, std::size_t before, std::size_t after) {
    const double widest = *std::max_element(eye.begin(), eye.end());
    if (!(widest > 0) || !(eye[dip] / widest < 0.65)) return false;
    std::vector<double> open;
    double jitter = 0;
    for (std::size_t k = 0; k < eye.size(); ++k) {
        if (k > before && k < after) continue;
        open.push_back(eye[k]);
        const bool nextOnSameSide = k + 1 < eye.size() && (k + 1 <= before || k >= after);
        if (nextOnSameSide) jitter = std::max(jitter, std::fabs(eye[k + 1] - eye[k]));
    }
    return LandmarkGeometry::median(open) - eye[dip] > 2 * jitter;
}

// Whether an eye's look changes over the blink (the frames between `before`
// and `after`): some frame there differs from both open frames that bound it
// by more than blinkLookChange, and by more than blinkLookOverNoise times the
// median difference of successive frames outside the blink.
bool eyeLookChanges(const std::vector<std::vector<float>>& look, std::size_t before, std::size_t after) {
    std::vector<double> changes;
    for (std::size_t k = 0; k + 1 < look.size(); ++k) {
        if (k + 1 <= before || k >= after) changes.push_back(EyeAppearance::difference(look[k], look[k + 1]));
    }
    const double noise = LandmarkGeometry::median(changes);
    double change = 0;
    for (std::size_t k = before + 1; k < after; ++k) {
        change = std::max(change, std::min(EyeAppearance::difference(look[k], look[before]),
                                           EyeAppearance::difference(look[k], look[after])));
    }
    return change > LivenessAnalyzer::blinkLookChange && change > LivenessAnalyzer::blinkLookOverNoise * noise;
}

}  // namespace

CueReading LivenessAnalyzer::blinkReading(const std::vector<LivenessFrame>& frames) {
    std::vector<double> left, right, openness;
    std::vector<std::vector<float>> leftLook, rightLook;
    for (const LivenessFrame& f : frames) {
        if (f.leftEyeAspectRatio && f.rightEyeAspectRatio && f.leftEyePatch && f.rightEyePatch) {
            left.push_back(*f.leftEyeAspectRatio);
            right.push_back(*f.rightEyeAspectRatio);
            openness.push_back((*f.leftEyeAspectRatio + *f.rightEyeAspectRatio) * 0.5);
            leftLook.push_back(*f.leftEyePatch);
            rightLook.push_back(*f.rightEyePatch);
        }
    }
    const std::size_t n = openness.size();
    if (n < 4) return {};
    const double widest = *std::max_element(openness.begin(), openness.end());
    if (widest <= 0) return {};
    const auto lowest = std::min_element(openness.begin(), openness.end());  // first occurrence
    const double m = *lowest;
    const auto i = static_cast<std::size_t>(lowest - openness.begin());
    if (i == 0 || i == n - 1) return {};

    // The open frames nearest the dip, up to three frames away on each side.
    std::optional<std::size_t> openBefore, openAfter;
    for (std::size_t k = (i >= 3 ? i - 3 : 0); k < i; ++k)
        if (openness[k] / widest > 0.7) openBefore = k;
    for (std::size_t k = std::min(n - 1, i + 3); k > i; --k)
        if (openness[k] / widest > 0.7) openAfter = k;
    if (!openBefore || !openAfter || !(m / widest < 0.65)) return {};
    if (!eyeDips(left, i, *openBefore, *openAfter) || !eyeDips(right, i, *openBefore, *openAfter)) return {};
    if (!eyeLookChanges(leftLook, *openBefore, *openAfter) || !eyeLookChanges(rightLook, *openBefore, *openAfter))
        return {};
    return {1.0f, 1.0f};
}

}  // namespace orvanta
