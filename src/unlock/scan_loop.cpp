// The scan loop's polling of the camera (scan_loop.h); the per-frame
// decisions are ScanLoopState's.
#include "unlock/scan_loop.h"

#include <chrono>
#include <utility>

#include "runtime/background.h"
#include "runtime/executor.h"
#include "unlock/flash_probe.h"
#include "unlock/scan_loop_state.h"

namespace orvanta {

namespace {

// Every wait of the loop between two looks at the camera.
constexpr Duration pollInterval = std::chrono::milliseconds(20);

// Waits one poll interval; a cancelled wait ends early and the loop head notices.
Task<void> pauseBetweenFrames() {
    try {
        co_await sleepFor(pollInterval);
    } catch (const CancellationError&) {
    }
}

}  // namespace

Task<ScanOutcome> runScanLoop(std::shared_ptr<ScanLoopHost> host, ScanLoopSetup setup, Date deadline, bool unlock,
                              std::int64_t generation) {
    if (!setup.pipeline) co_return ScanOutcome::noResolution;

    const LivenessMode mode = setup.enhancedLiveness ? LivenessMode::heavy : LivenessMode::light;
    ScanLoopState state(setup.pipeline, *host, mode, unlock, mainExecutor().now(),
                        [] { return FlashProbe::shared().fire(); });
    FlashProbe::shared().off();
    FlashProbe::shared().setFiredAt(std::nullopt);
    const FrameAnalysisFunction analyse = std::move(setup.frameAnalysis);

    while (true) {
        if (!(mainExecutor().wallNow() < deadline)) co_return ScanOutcome::noResolution;
        if (isCancelled()) co_return ScanOutcome::noResolution;
        if (unlock && !host->sessionScreenIsLocked()) co_return ScanOutcome::noResolution;

        std::optional<CameraFrame> frame = host->currentFrame();
        if (!frame || frame->id() == state.lastFrameID()) {
            co_await pauseBetweenFrames();
            continue;
        }
        state.noteFrameTaken(frame->id());

        // Frames published while this runs are never analysed.
        auto job = [analyse, taken = *frame, trackedBox = state.trackedBox()] { return analyse(taken, trackedBox); };
        auto analysing = runInBackground(std::move(job));
        const FrameAnalysis analysis = co_await analysing;

        if (isCancelled() || host->scanGeneration() != generation) co_return ScanOutcome::noResolution;
        const ScanFrameDecision decision = state.handle(analysis, frame->capturedAt());
        if (decision.kind == ScanFrameDecision::Kind::finish) co_return decision.outcome;
        if (decision.kind == ScanFrameDecision::Kind::typePassword) {
            const bool typed = co_await host->injectPassword(generation);
            co_return typed ? ScanOutcome::matched : ScanOutcome::matchedButNotInjected;
        }
        co_await pauseBetweenFrames();
    }
}

}  // namespace orvanta
