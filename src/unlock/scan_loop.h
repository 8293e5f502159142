// The scan loop: one scan attempt's polling of the camera, its per-frame
// decisions and the outcome that ends it.
//
// The unlock coordinator's scan session claims the camera, computes the
// deadline and awaits runScanLoop. Until the deadline the loop takes each new
// camera frame, has it analysed on a background thread (one analysis at a
// time, frames published meanwhile are skipped), and decides, in a fixed
// order, whether the scan is over: a live enrolled face (typing the password
// through the host for an unlock scan), a liveness denial, a face that keeps
// failing the match rule for 2 s, or the deadline, a cancellation, a newer
// scan generation or (unlock scans) a screen no longer locked.
//
// The loop reaches the coordinator only through ScanLoopHost; everything else
// it uses is process-wide: the enrolled-face store, the scan indicator, the
// flash probe, the session's lock query and the log.
//
//   ScanLoopSetup setup{coordinator->pipeline().get(), coordinator->enhancedLiveness().get(),
//                       platformServices().faceAnalyzer()};
//   ScanOutcome outcome = co_await runScanLoop(host, setup, deadline, unlock, generation);
//
// User-interface thread only, except the frame analysis it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_frame.h"
#include "platform/imaging/image_coordinates.h"
#include "platform/vision/face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "unlock/frame_analysis.h"
#include "unlock/scan_outcome.h"

namespace orvanta {

// What the loop reads from and writes to the coordinator that runs it.
class ScanLoopHost {
public:
    virtual ~ScanLoopHost() = default;

    // The coordinator's scan generation now; compared after every analysis.
    virtual std::int64_t scanGeneration() const = 0;
    // The camera's newest frame, if any.
    virtual std::optional<CameraFrame> currentFrame() const = 0;
    // The threshold of the match rule, read anew for every match test.
    virtual float effectiveMatchThreshold() const = 0;
    // The best centroid similarity of the running scan (absent: nothing ranked).
    virtual void setScanLatestSimilarity(std::optional<float> similarity) = 0;
    // The English outcome line of the scan.
    virtual void setLastOutcome(std::optional<std::string> outcome) = 0;
    // The Korean status text of the flow.
    virtual void setStatusMessage(std::string message) = 0;
    // Types the stored password for the scan of `generation`; answers whether
    // it was typed.
    virtual Task<bool> injectPassword(std::int64_t generation) = 0;
};

// What the loop reads once, when it starts.
struct ScanLoopSetup {
    // The recognition pipeline; without one the loop ends at once with noResolution.
    std::shared_ptr<const FaceRecognitionPipeline> pipeline;
    // Heavy liveness mode when true, light otherwise; fixed for the scan.
    bool enhancedLiveness = false;
    // The face analyzer the frame analyses use; must outlive the loop.
    FaceAnalyzer* faceAnalyzer = nullptr;
    // Analyses one frame given the tracked box, on a background thread. Empty:
    // analyzeFrame with the pipeline, the face analyzer and the executor's wall
    // clock. Whatever is given must be safe to call off the user-interface thread.
    std::function<FrameAnalysis(const CameraFrame&, const std::optional<NormalizedRect>&)> frameAnalysis = {};
};

// Runs one scan loop for the scan of `generation` until `deadline` (a wall-clock
// date) and answers its outcome. `host` is held for the whole loop.
Task<ScanOutcome> runScanLoop(std::shared_ptr<ScanLoopHost> host, ScanLoopSetup setup, Date deadline, bool unlock,
                              std::int64_t generation);

// Whether the face moved from `previous` to `current` too far to be the same
// track: the centres more than 0.25 apart, or the width grown more than 1.6
// times or shrunk below 0.6 times (a width of 0.0001 or less counts as 0.0001).
bool faceTrackJumped(const NormalizedRect& previous, const NormalizedRect& current);

}  // namespace orvanta
