// The unlock scan's liveness path, replayed on recorded frames through the
// real face analyzer: for the liveness tests and benchmarks until the unlock
// flow's own frame analysis and scan loop exist.
//
// analyzeScanFrame does what the scan's frame analysis does with one frame:
// the faces of the frame, the tracked one chosen among them, its alignment
// (standing in for recognition, which needs the embedding model: a face that
// cannot be aligned is unusable), the glare of its box grown by 15 % a side
// cut from the frame's full-size pixels, the device rectangle around it, and
// its landmark features, all filled into a LivenessFrame. It has the shape of
// the real analysis (frame and tracked box in, one of three outcomes out) so
// that the real one can take its place.
//
// ScanReplay is the scan loop's liveness bookkeeping: a 2-second analyzer in
// the chosen mode, the tracked face box, a reset when the face is missing for
// four frames in a row or its track jumps, and frames without glare skipped.
// It can feed several analyzers (lanes: light and heavy mode, or all cues and
// the confirming cues alone) from one analysis of each frame.
//
//   ScanReplay scan(faceAnalyzer, {ReplayLane{LivenessMode::heavy}});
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
#include "recognition/detected_face.h"

namespace orvanta::testing {

// What the analysis of one frame gave.
struct ScanFrameAnalysis {
    enum class Kind { noFace, faceUnusable, recognized };
    Kind kind = Kind::noFace;
    // The chosen face's box (faceUnusable and recognized).
    NormalizedRect box;
    // The liveness record (recognized only).
    LivenessFrame livenessFrame;
    // The chosen face itself (faceUnusable and recognized), for diagnostics.
    std::optional<DetectedFace> face;
};

// The frame analysis of one camera frame, `trackedBox` being the face box of
// the last frame that had a face; `timestamp` is stamped on the record.
ScanFrameAnalysis analyzeScanFrame(const CameraFrame& frame, const std::optional<NormalizedRect>& trackedBox,
                                   FaceAnalyzer& analyzer, Date timestamp);

// The liveness record of a chosen face as the frame analysis fills it.
LivenessFrame livenessFrameOf(const DetectedFace& face, const CameraFrame& frame, bool fivePointAligned,
                              FaceAnalyzer& analyzer, Date timestamp);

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
    // What one frame did.
    struct Step {
        ScanFrameAnalysis::Kind kind = ScanFrameAnalysis::Kind::noFace;
        // The liveness record, when the frame was analysed as a recognised face.
        std::optional<LivenessFrame> livenessFrame;
        // The snapshot of each lane's ingest, in lane order; empty when the frame was not ingested.
        std::vector<LivenessSnapshot> snapshots;
        // "face lost" or "face track jumped" when the frame reset the analyzers.
        std::optional<std::string> reset;
    };

    // Every lane sees the same frames and resets, as if each were the scan's own analyzer.
    ScanReplay(FaceAnalyzer& analyzer, const std::vector<ReplayLane>& lanes);

    Step feed(const CameraFrame& frame, Date timestamp);

    const LivenessAnalyzer& analyzer(std::size_t lane) const { return *analyzers_.at(lane); }

private:
    void resetLiveness(const char* why, Step& step);

    FaceAnalyzer& faceAnalyzer_;
    std::vector<std::unique_ptr<LivenessAnalyzer>> analyzers_;
    std::optional<NormalizedRect> trackedBox_;
    int missedFrames_ = 0;
};

}  // namespace orvanta::testing
