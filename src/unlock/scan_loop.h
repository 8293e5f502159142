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
// The loop reaches the coordinator, and through it the session's lock query,
// only through ScanLoopHost; everything else it uses is process-wide: the
// enrolled-face store, the scan indicator, the flash probe and the log.
//
//   ScanLoopSetup setup{pipeline, coordinator->enhancedLiveness().get(),
//                       frameAnalysisOn(pipeline, faceAnalyzer)};   // the coordinator's analyzer
//   ScanOutcome outcome = co_await runScanLoop(host, setup, deadline, unlock, generation);
//
// User-interface thread only, except the frame analysis it starts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "camera/camera_frame.h"
#include "platform/imaging/image_coordinates.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/clock.h"
#include "runtime/task.h"
#include "unlock/frame_analysis.h"
#include "unlock/scan_loop_host.h"
#include "unlock/scan_outcome.h"

namespace orvanta {

// What the loop reads once, when it starts.
struct ScanLoopSetup {
    // The recognition pipeline; without one the loop ends at once with noResolution.
    std::shared_ptr<const FaceRecognitionPipeline> pipeline;
    // Heavy liveness mode when true, light otherwise; fixed for the scan.
    bool enhancedLiveness = false;
    // Analyses one frame given the tracked box, on a background thread (the
    // scan session gives frameAnalysisOn the pipeline and the face analyzer).
    FrameAnalysisFunction frameAnalysis;
};

// Runs one scan loop for the scan of `generation` until `deadline` (a wall-clock
// date) and answers its outcome. `host` is held for the whole loop.
Task<ScanOutcome> runScanLoop(std::shared_ptr<ScanLoopHost> host, ScanLoopSetup setup, Date deadline, bool unlock,
                              std::int64_t generation);

}  // namespace orvanta
