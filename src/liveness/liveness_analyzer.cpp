// The liveness analyzer's window and evaluation step.
#include "liveness/liveness_analyzer.h"

#include <algorithm>

#include "liveness/steady_pose.h"
#include "runtime/executor.h"

namespace orvanta {

LivenessAnalyzer::LivenessAnalyzer(double windowDurationSeconds) : windowDuration(windowDurationSeconds) {}

GeometryLivenessConfig LivenessAnalyzer::geometryConfig() {
    GeometryLivenessConfig config;
    config.excessLow = 1.15;
    config.excessHigh = 2.0;
    config.coherenceBase = 0.35;
    config.minPairMotion = 0.008;
    config.minYawRangeDegrees = 12;
    return config;
}

LivenessSnapshot LivenessAnalyzer::ingest(const LivenessFrame& frame) {
    ORVANTA_ASSERT_MAIN_THREAD();
    frames_.push_back(frame);
    const Date now = frame.timestamp;
    std::erase_if(frames_, [&](const LivenessFrame& f) { return now.secondsSince(f.timestamp) > windowDuration; });

    evaluator_.mode = modeProvider();
    evaluator_.tuning = tuningProvider();
    evaluator_.enabledCues = enabledCuesProvider();

    // The cues read the window with single-frame pose outliers steadied, and
    // the two turn cues read it without the frames whose pose was thrown off
    // and from the last jump of the pose on (steady_pose.h).
    const std::vector<LivenessFrame> window = SteadyPose::steadied(frames_);
    const std::vector<LivenessFrame> turn = SteadyPose::turnWindow(frames_);
    lastGeometry_ = GeometryLivenessResult::analyze(turn, geometryConfig());
    std::map<LivenessCue, CueReading> readings = cueReadings(window, lastGeometry_);
    readings[LivenessCue::flatVs3D] = flatVs3DReading(turn, lastGeometry_);
    readings[LivenessCue::depthPose] = depthPoseReading(turn, lastGeometry_);
    lastSnapshot_ = evaluator_.evaluate(readings);
    return lastSnapshot_;
}

void LivenessAnalyzer::reset() {
    ORVANTA_ASSERT_MAIN_THREAD();
    frames_.clear();
    evaluator_.states.clear();
    evaluator_.framesObserved = 0;
    lastSnapshot_ = LivenessSnapshot::initial();
    lastGeometry_ = GeometryLivenessResult::empty();
}

}  // namespace orvanta
