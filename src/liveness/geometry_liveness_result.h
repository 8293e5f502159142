// Flat-versus-3D analysis over the frames of the liveness window.
//
// A photo or a screen is a plane: however it moves, its landmarks follow one
// homography. A turning head is not: the nose stands out of the plane of the
// eyes, brows and lips and drifts away from what that homography predicts.
// For scheduled pairs of frames `analyze` fits a robust homography to the
// "fit" landmarks (eyes, brows, outer lips) and measures how far the "probe"
// landmarks (nose, nose crest, median line) stray from it, relative to the
// fit landmarks' own error and in a coherent direction. A clear excess over a
// sufficient head turn gives a high `planarResidualScore`.
//
//   GeometryLivenessResult g = GeometryLivenessResult::analyze(frames, GeometryLivenessConfig{});
//   CueReading flatVs3D{g.planarResidualScore, g.planarConfidence};
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/types.hpp>

#include "liveness/liveness_frame.h"
#include "landmarks/landmark_geometry.h"
#include "landmarks/landmark_point.h"
#include "landmarks/landmark_region.h"

namespace orvanta {

struct GeometryLivenessConfig {
    // Excess ratio at which the score starts to rise, and at which its excess term is full.
    double excessLow = 1.15;
    double excessHigh = 2.0;
    // Coherence at which the coherence term starts to rise.
    double coherenceBase = 0.35;
    // Smallest motion of a pair (interocular distances per fit point) that counts.
    double minPairMotion = 0.008;
    // Smallest yaw range over the window, in degrees, for any score.
    double minYawRangeDegrees = 12;
};

// What one pair of frames measured; residuals are in interocular distances.
struct FramePairMeasure {
    double fitResidual = 0;
    double probeResidual = 0;
    double excessRatio = 0;
    double coherence = 0;
    double motion = 0;

    bool operator==(const FramePairMeasure&) const = default;
};

struct FramePair {
    std::size_t earlier = 0;
    std::size_t later = 0;
    double weight = 0;

    bool operator==(const FramePair&) const = default;
};

// Landmarks of two frames that correspond index by index: the pixel positions
// of frame a and of frame b, as the plain vectors the homography fits take.
struct MatchedPoints {
    std::vector<cv::Point2d> a;
    std::vector<cv::Point2d> b;
};

struct GeometryLivenessResult {
    // 0 to 1: evidence that the face is not flat; 0 whenever no score was computed.
    float planarResidualScore = 0;
    // 0 to 1: how much to trust the score.
    float planarConfidence = 0;
    // Landmark points of the newest frame.
    int validLandmarkCount = 0;
    // Pairs that gave a measure and moved enough.
    int pairsAnalyzed = 0;
    // Pairs for which no measure could be made.
    int rejectedPairCount = 0;
    std::optional<double> medianFitResidual;
    std::optional<double> medianProbeResidual;
    std::optional<double> excessRatio;
    std::optional<double> coherence;
    std::optional<double> motionMagnitude;
    // Ratios of the newest face for the log and the developer display.
    std::map<std::string, double> diagnosticRatios;

    bool operator==(const GeometryLivenessResult&) const = default;

    static GeometryLivenessResult empty() { return {}; }

    static constexpr std::array<LandmarkRegion, 5> fitRegions = {
        LandmarkRegion::leftEye, LandmarkRegion::rightEye, LandmarkRegion::leftEyebrow, LandmarkRegion::rightEyebrow,
        LandmarkRegion::outerLips};
    static constexpr std::array<LandmarkRegion, 3> probeRegions = {
        LandmarkRegion::nose, LandmarkRegion::noseCrest, LandmarkRegion::medianLine};
    static constexpr std::array<LandmarkRegion, 2> eyeRegions = {LandmarkRegion::leftEye, LandmarkRegion::rightEye};

    // The whole analysis of a window of frames, oldest first. Pure.
    static GeometryLivenessResult analyze(const std::vector<LivenessFrame>& frames, const GeometryLivenessConfig& config);

    static std::optional<FramePairMeasure> analyzePair(const LivenessFrame& earlier, const LivenessFrame& later);
    // Neighbours (weight 1), half-window pairs from 5 frames on (weight 2), and the end pair from 3 on (weight 3).
    static std::vector<FramePair> pairSchedule(std::size_t frameCount);
    // Largest minus smallest yaw in degrees, when more than two frames have a yaw.
    static std::optional<double> yawRangeDegrees(const std::vector<LivenessFrame>& frames);
    static std::optional<double> weightedMedian(const std::vector<double>& values, const std::vector<double>& weights);
    static std::map<std::string, double> diagnostics(const LivenessFrame* newest);

    // Point helpers.
    static std::map<LandmarkRegion, std::vector<LandmarkPoint>> groupByRegion(const std::vector<LandmarkPoint>& landmarks);
    // Per region present in both with equal, non-zero counts: both point lists sorted by index in region.
    static std::map<LandmarkRegion, MatchedPoints> matchedRegionPoints(const std::vector<LandmarkPoint>& a,
                                                                       const std::vector<LandmarkPoint>& b);
    template <std::size_t N>
    static MatchedPoints regionPoints(const std::map<LandmarkRegion, MatchedPoints>& matched,
                                      const std::array<LandmarkRegion, N>& regions) {
        return regionPoints(matched, std::vector<LandmarkRegion>(regions.begin(), regions.end()));
    }
    static MatchedPoints regionPoints(const std::map<LandmarkRegion, MatchedPoints>& matched,
                                      const std::vector<LandmarkRegion>& regions);
    static std::optional<cv::Point2d> meanPoint(const std::vector<cv::Point2d>* points);
    static std::vector<double> reprojectionErrors(const std::vector<cv::Point2d>& a, const std::vector<cv::Point2d>& b,
                                                  const Homography& h, double scale);
    static std::vector<cv::Point2d> residualVectors(const std::vector<cv::Point2d>& a,
                                                    const std::vector<cv::Point2d>& b, const Homography& h,
                                                    double scale);
    static std::vector<double> displacementLengths(const std::vector<cv::Point2d>& a,
                                                   const std::vector<cv::Point2d>& b);
};

}  // namespace orvanta
