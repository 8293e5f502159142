// The one object through which a scan uses liveness. It keeps the frames of a
// sliding wall-clock window; for every new frame it runs the flat-versus-3D
// analysis over the window, reads the five cues and lets its evaluator
// decide. Cue counts accumulate over every frame until `reset`, even after
// the frames that earned them have left the window.
//
// Confined to the user-interface thread. Each scan owns one, with a 2-second
// window, and resets it when the tracked face is lost or jumps.
//
//   auto analyzer = std::make_shared<LivenessAnalyzer>(2.0);
//   analyzer->modeProvider = [heavy] { return heavy ? LivenessMode::heavy : LivenessMode::light; };
//   LivenessSnapshot s = analyzer->ingest(frame);
//   if (s.decision.isDenied()) ...
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "liveness/cue_reading.h"
#include "liveness/geometry_liveness_result.h"
#include "liveness/liveness_cue.h"
#include "liveness/liveness_evaluator.h"
#include "liveness/liveness_frame.h"
#include "liveness/liveness_snapshot.h"
#include "liveness/liveness_tuning.h"

namespace orvanta {

class LivenessAnalyzer {
public:
    explicit LivenessAnalyzer(double windowDurationSeconds);

    // Window length in seconds.
    const double windowDuration;
    // Asked before every evaluation; the owner may replace them.
    std::function<LivenessMode()> modeProvider = [] { return LivenessMode::light; };
    std::function<LivenessTuning()> tuningProvider = [] { return LivenessTuning::defaultTuning(); };
    std::function<std::set<LivenessCue>()> enabledCuesProvider = [] {
        return std::set<LivenessCue>(allLivenessCues.begin(), allLivenessCues.end());
    };

    // Adds the frame, drops frames older than the window relative to it,
    // analyses the window and returns the evaluator's snapshot.
    LivenessSnapshot ingest(const LivenessFrame& frame);
    // Forgets frames, counts and fired cues; mode, tuning and enabled cues stay until the next ingest.
    void reset();

    const LivenessSnapshot& lastSnapshot() const { return lastSnapshot_; }
    const GeometryLivenessResult& lastGeometry() const { return lastGeometry_; }
    const std::vector<LivenessFrame>& frames() const { return frames_; }
    const LivenessEvaluator& evaluator() const { return evaluator_; }

    // The analysis configuration every ingest uses.
    static GeometryLivenessConfig geometryConfig();

    // Cue readings of a window (oldest first) and its geometry; holds all five cues.
    static std::map<LivenessCue, CueReading> cueReadings(const std::vector<LivenessFrame>& frames,
                                                         const GeometryLivenessResult& geometry);
    static CueReading glossReading(const LivenessFrame* newest);
    static CueReading depthPoseReading(const std::vector<LivenessFrame>& frames);
    static CueReading blinkReading(const std::vector<LivenessFrame>& frames);
    static std::optional<double> pearsonCorrelation(const std::vector<double>& xs, const std::vector<double>& ys);

private:
    std::vector<LivenessFrame> frames_;
    LivenessEvaluator evaluator_;
    LivenessSnapshot lastSnapshot_ = LivenessSnapshot::initial();
    GeometryLivenessResult lastGeometry_ = GeometryLivenessResult::empty();
};

}  // namespace orvanta
