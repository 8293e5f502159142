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

    // The cues read the window with single-frame pose outliers taken out (steady_pose.h).
    const std::vector<LivenessFrame> window = SteadyPose::steadied(frames_);
    lastGeometry_ = GeometryLivenessResult::analyze(window, geometryConfig());
    lastSnapshot_ = evaluator_.evaluate(cueReadings(window, lastGeometry_));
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
