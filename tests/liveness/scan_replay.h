// The unlock scan's liveness path, replayed on recorded frames through the
// real frame analysis and face analyzer: for the liveness tests and
// benchmarks until the scan loop itself exists.
//
// Each frame goes through analyzeFrame (unlock/frame_analysis.h) with the
// dlib face analyzer and a recognition pipeline on the stand-in recognition
// model, which tests/recognition builds (the pipeline only has to align and
// embed, not to tell people apart). ScanReplay keeps the scan loop's liveness
// bookkeeping around it: a 2-second analyzer in the chosen mode, the tracked
// face box, a reset when the face is missing for four frames in a row or its
// track jumps, and frames without glare skipped. It can feed several analyzers
// (lanes: light and heavy mode, or all cues and the confirming cues alone)
// from one analysis of each frame.
//
//   ReplayRecognition recognition;                 // the stand-in model, loaded once
//   ScanReplay scan(faceAnalyzer, recognition.pipeline(), {ReplayLane{LivenessMode::heavy}});
//   for (const CameraFrame& frame : clip) {
//       ScanReplay::Step step = scan.feed(frame, start + frame index / 15 s);
//       if (!step.snapshots.empty() && step.snapshots[0].decision.isConfirmed()) ...
//   }
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "liveness/liveness_analyzer.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"

namespace orvanta::testing {

// A recognition pipeline on the stand-in recognition model.
class ReplayRecognition {
public:
    // Throws std::runtime_error when the stand-in model has not been built.
    ReplayRecognition();
    ~ReplayRecognition();
    ReplayRecognition(const ReplayRecognition&) = delete;
    ReplayRecognition& operator=(const ReplayRecognition&) = delete;

    const FaceRecognitionPipeline& pipeline() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Whether the tracked face jumped between two frames: centres more than 0.25
// apart (normalised), or the width grew past 1.6 times or shrank below 0.6 times.
bool faceTrackJumped(const NormalizedRect& previous, const NormalizedRect& current);

// A camera frame over a decoded picture (BGR or BGRA), its own full-size pixels.
CameraFrame cameraFrameOf(const cv::Mat& picture, std::uint64_t id);

// One liveness analyzer fed by the replay: its mode and the cues it may act on.
struct ReplayLane {
    LivenessMode mode = LivenessMode::heavy;
    std::set<LivenessCue> enabledCues{allLivenessCues.begin(), allLivenessCues.end()};
};

class ScanReplay {
public:
    enum class Kind { noFace, faceUnusable, recognized };

    // What one frame did.
    struct Step {
        Kind kind = Kind::noFace;
        // The liveness record, when the frame's face was recognized.
        std::optional<LivenessFrame> livenessFrame;
        // The snapshot of each lane's ingest, in lane order; empty when the frame was not ingested.
        std::vector<LivenessSnapshot> snapshots;
        // "face lost" or "face track jumped" when the frame reset the analyzers.
        std::optional<std::string> reset;
    };

    // Every lane sees the same frames and resets, as if each were the scan's own analyzer.
    ScanReplay(FaceAnalyzer& analyzer, const FaceRecognitionPipeline& pipeline, const std::vector<ReplayLane>& lanes);

    // Analyses `frame` as taken at `timestamp` and feeds the lanes.
    Step feed(const CameraFrame& frame, Date timestamp);

    const LivenessAnalyzer& analyzer(std::size_t lane) const { return *analyzers_.at(lane); }

private:
    void resetLiveness(const char* why, Step& step);

    FaceAnalyzer& faceAnalyzer_;
    const FaceRecognitionPipeline& pipeline_;
    std::vector<std::unique_ptr<LivenessAnalyzer>> analyzers_;
    std::optional<NormalizedRect> trackedBox_;
    int missedFrames_ = 0;
};

}  // namespace orvanta::testing
