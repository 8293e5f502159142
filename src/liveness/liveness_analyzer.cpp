// The liveness analyzer's window and evaluation step.
#include "liveness/liveness_analyzer.h"

#include <algorithm>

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

    lastGeometry_ = GeometryLivenessResult::analyze(frames_, geometryConfig());
    lastSnapshot_ = evaluator_.evaluate(cueReadings(frames_, lastGeometry_));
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
