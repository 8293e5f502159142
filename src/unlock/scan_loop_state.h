// One scan loop's state and its decision on each analysed frame.
//
// The scan loop (scan_loop.h) owns one ScanLoopState for its whole run: it
// polls the camera, has each new frame analysed and hands the analysis to
// `handle`, which keeps the tracked face, the liveness window, the wrong-face
// timer and the flash measurement, writes the similarity, the outcome line
// and the log lines, and says what the loop does next:
//
//   ScanLoopState state(pipeline, host, LivenessMode::light, unlock, mainExecutor().now(), fireFlash);
//   ScanFrameDecision next = state.handle(analysis, frame.capturedAt());
//   if (next.kind == ScanFrameDecision::Kind::typePassword) typed = co_await host.injectPassword(generation);
//
// On each frame, in this order: a frame without a face counts as missed (the
// fourth missed frame after a tracked face resets liveness); a face that was
// not recognized is only tracked; a recognized face is tracked, its
// brightness kept, the flash measured (test scans), its liveness judged, the
// enrolled identities ranked and the match rule applied. A face that jumped
// from the tracked box resets liveness too.
//
// Nothing of it outlives the scan. User-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "liveness/liveness_analyzer.h"
#include "platform/imaging/image_coordinates.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/clock.h"
#include "unlock/flash_diagnostics.h"
#include "unlock/frame_analysis.h"
#include "unlock/scan_loop_host.h"
#include "unlock/scan_outcome.h"

namespace orvanta {

// What the loop does after one frame.
struct ScanFrameDecision {
    enum class Kind {
        // Wait 20 ms and take the next frame.
        nextFrame,
        // The scan is over with `outcome`.
        finish,
        // A live match in an unlock scan: type the password, then finish.
        typePassword,
    };
    Kind kind = Kind::nextFrame;
    ScanOutcome outcome = ScanOutcome::noResolution;

    static ScanFrameDecision nextFrame() { return {}; }
    static ScanFrameDecision finish(ScanOutcome outcome) { return {Kind::finish, outcome}; }
    static ScanFrameDecision typePassword() { return {Kind::typePassword, ScanOutcome::matched}; }

    bool operator==(const ScanFrameDecision&) const = default;
};

class ScanLoopState {
public:
    // The liveness window of a scan.
    static constexpr double livenessWindowSeconds = 2.0;
    // Frames without a face after which the tracked face counts as lost.
    static constexpr int faceLostFrames = 4;
    // How long the best-ranked face may keep failing the match rule.
    static constexpr Duration wrongFaceGrace = std::chrono::seconds(2);
    // How long into a heavy-mode scan a pending liveness asks for a blink.
    static constexpr Duration blinkHintDelay = std::chrono::milliseconds(1500);
    static constexpr std::string_view blinkHint = "눈을 한 번 깜빡여 주세요";
    // The status of an unlock scan that matched, while the password is typed.
    static constexpr std::string_view matchedStatus = "인식됨 — 여는 중…";

    // The state at the start of a scan. `pipeline` ranks and matches; `host`
    // takes the similarity, the outcome line and the status; `mode` is the
    // liveness mode for the whole scan; `fireFlash` fires the screen flash
    // (test scans only). `host` must outlive the state.
    ScanLoopState(std::shared_ptr<const FaceRecognitionPipeline> pipeline, ScanLoopHost& host, LivenessMode mode,
                  bool unlock, ContinuousInstant loopStart, FlashDiagnostics::Fire fireFlash);

    // Decides on the analysis of the frame captured at `capturedAt`, the
    // scan's generation and cancellation having been checked.
    ScanFrameDecision handle(const FrameAnalysis& analysis, ContinuousInstant capturedAt);

    // The frame last taken for analysis; the loop notes each frame it takes.
    std::optional<std::uint64_t> lastFrameID() const { return lastFrameID_; }
    void noteFrameTaken(std::uint64_t id) { lastFrameID_ = id; }

    const std::optional<NormalizedRect>& trackedBox() const { return trackedBox_; }
    const std::optional<LivenessCue>& confirmedBy() const { return confirmedBy_; }
    const LivenessAnalyzer& analyzer() const { return analyzer_; }
    const FlashDiagnostics& flash() const { return flash_; }

private:
    ScanFrameDecision handleNoFace();
    // Tracks `box`, resetting liveness first when the face jumped from the tracked box.
    void track(const NormalizedRect& box);
    void resetLiveness(std::string_view reason);
    ScanFrameDecision handleRecognized(const FrameAnalysis::Recognized& recognized, ContinuousInstant capturedAt);

    std::shared_ptr<const FaceRecognitionPipeline> pipeline_;
    ScanLoopHost& host_;
    const LivenessMode mode_;
    const bool unlock_;
    const ContinuousInstant loopStart_;

    LivenessAnalyzer analyzer_{livenessWindowSeconds};
    std::optional<NormalizedRect> trackedBox_;
    int missedFrames_ = 0;
    bool livenessConfirmed_ = false;
    std::optional<LivenessCue> confirmedBy_;
    std::optional<std::uint64_t> lastFrameID_;
    std::optional<ContinuousInstant> wrongFaceSince_;
    FlashDiagnostics flash_;
};

// Whether the face moved from `previous` to `current` too far to be the same
// track: the centres more than 0.25 apart, or the width grown more than 1.6
// times or shrunk below 0.6 times (a width of 0.0001 or less counts as 0.0001).
bool faceTrackJumped(const NormalizedRect& previous, const NormalizedRect& current);

}  // namespace orvanta
