// One scan session: the indicator, the camera claim, the scan loop and the
// record of the attempt with its status text and log line.
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/printf_text.h"
#include "runtime/executor.h"
#include "unlock/flash_probe.h"
#include "unlock/scan_loop.h"
#include "unlock/unlock_coordinator.h"
#include "unlock/unlock_hud.h"

namespace orvanta {

// The scan loop's view of the coordinator, held for the loop's duration.
class UnlockCoordinator::ScanHost final : public ScanLoopHost {
public:
    // Holds a strong reference, so the coordinator stays alive for as long as the scan loop keeps
    // this host, even after runScan drops its own reference.
    explicit ScanHost(std::shared_ptr<UnlockCoordinator> coordinator) : coordinator_(std::move(coordinator)) {}

    std::int64_t scanGeneration() const override { return coordinator_->scanGeneration_.get(); }
    // Reads the camera manager's current frame at the moment of the call; an empty optional
    // reaches the loop unchanged.
    std::optional<CameraFrame> currentFrame() const override { return coordinator_->camera_->currentFrame().get(); }
    float effectiveMatchThreshold() const override { return coordinator_->effectiveMatchThreshold(); }
    // Writes a plain field, not an observable, so no subscriber is told; runScan copies it into
    // lastSimilarity once the loop has ended.
    void setScanLatestSimilarity(std::optional<float> similarity) override {
        coordinator_->scanLatestSimilarity_ = similarity;
    }
    void setLastOutcome(std::optional<std::string> outcome) override {
        coordinator_->lastOutcome_.set(std::move(outcome));
    }
    void setStatusMessage(std::string message) override { coordinator_->statusMessage_.set(std::move(message)); }
    bool sessionScreenIsLocked() const override { return coordinator_->lockMonitor_->sessionScreenIsLocked(); }
    // Passes the held coordinator to the static injectPassword, so typing acts on the same object
    // the loop reads from.
    Task<bool> injectPassword(std::int64_t generation) override {
        return UnlockCoordinator::injectPassword(coordinator_, generation);
    }

private:
    std::shared_ptr<UnlockCoordinator> coordinator_;
};

namespace {

constexpr const char* searchingStatus = "얼굴을 찾는 중…";
constexpr const char* testScanningStatus = "테스트 스캔 중…";

// The status text an outcome leaves; nothing for an outcome that keeps the current one.
std::optional<std::string> statusAfter(ScanOutcome outcome, bool unlock) {
    switch (outcome) {
        case ScanOutcome::matched: return unlock ? "인식됨 — 오르반" : "테스트: 본인으로 인식됨";
        case ScanOutcome::matchedButNotInjected: return std::nullopt;
        case ScanOutcome::spoofSuspected: return "사진이나 화면으로 보여 거부했습니다.";
        case ScanOutcome::consistentlyWrongFace: return "얼굴을 인식하지 못했습니다.";
        case ScanOutcome::noResolution: return "얼굴이 감지되지 않았습니다.";
    }
    // Reached only for a value outside the named enumerators; every named outcome returns inside
    // the switch.
    return std::nullopt;
}

// For a matched unlock scan with similarity 0.72345 this gives "scan outcome=<name> unlock=true
// lastSim=0.723"; with no similarity the last field is "-".
std::string outcomeLine(ScanOutcome outcome, bool unlock, std::optional<float> lastSimilarity) {
    std::string similarity = "-";
    if (lastSimilarity) similarity = printfText("%.3f", static_cast<double>(*lastSimilarity));
    return "scan outcome=" + std::string(scanOutcomeName(outcome)) + " unlock=" + (unlock ? "true" : "false") +
           " lastSim=" + similarity;
}

}  // namespace

// Runs in three phases separated by awaits: checks and indicator, camera start, then the loop and
// the record of the attempt; between them only the weak pointer is kept.
Task<void> UnlockCoordinator::runScan(std::weak_ptr<UnlockCoordinator> weakSelf, std::int64_t generation,
                                      bool unlock) {
    std::shared_ptr<CameraManager> camera;
    Date start;
    {
        const auto self = weakSelf.lock();
        if (!self) co_return;
        // A scan whose generation was raised while it waited to start is stale and does nothing,
        // not even show the indicator.
        if (isCancelled() || self->scanGeneration_.get() != generation) co_return;
        // An unlock scan for a screen that is already open ends here; a test scan skips this
        // check.
        if (unlock && !self->lockMonitor_->sessionScreenIsLocked()) co_return;
        UnlockHUD::shared().showScanning();
        self->scanLatestSimilarity_ = std::nullopt;
        start = mainExecutor().wallNow();
        // Copies the camera pointer so the camera can still be stopped after the await even if the
        // coordinator is gone.
        camera = self->camera_;
    }

    co_await camera->start(generation);

    auto self = weakSelf.lock();
    // After the await the coordinator may be gone, the task cancelled, or a newer generation
    // current; in each case the camera claim of this generation is released.
    if (!self || isCancelled() || self->scanGeneration_.get() != generation) {
        camera->stop(generation);
        co_return;
    }
    // A camera error ends the session before isScanning is set: the error becomes the status text
    // and the indicator finishes as a failure.
    if (const auto& error = camera->errorMessage().get()) {
        const std::string message = *error;
        self->statusMessage_.set(message);
        AppLog::log("camera error: " + message);
        camera->stop(generation);
        UnlockHUD::shared().finish(false);
        co_return;
    }
    self->isScanning_.set(true);
    self->statusMessage_.set(unlock ? searchingStatus : testScanningStatus);
    // The deadline is taken after the camera has started, so start-up time is not taken out of the
    // scan window.
    const Date deadline = mainExecutor().wallNow() + std::chrono::seconds(AppSettings::scanWindowSeconds());

    ScanLoopSetup setup;
    setup.pipeline = self->pipeline_.get();
    setup.enhancedLiveness = self->enhancedLiveness_.get();
    setup.frameAnalysis = frameAnalysisOn(setup.pipeline, self->faceAnalyzer_);
    auto host = std::make_shared<ScanHost>(self);
    self.reset();  // the host holds the coordinator while the loop runs
    Task<ScanOutcome> loop = runScanLoop(std::move(host), std::move(setup), deadline, unlock, generation);
    // Stays noResolution when the loop throws anything other than a cancellation.
    ScanOutcome outcome = ScanOutcome::noResolution;
    bool cancelled = false;
    std::optional<std::string> failure;
    try {
        outcome = co_await std::move(loop);
    } catch (const CancellationError&) {
        cancelled = true;  // whoever cancelled has cleaned up
    } catch (const std::exception& error) {
        failure = error.what();  // the scan ends unresolved, with everything released below
    } catch (...) {
        failure = "unknown error";
    }
    // A cancelled scan records no attempt and writes no status or log line.
    if (cancelled) co_return;
    if (failure) AppLog::log("scan failed: " + *failure);

    self = weakSelf.lock();
    // A newer generation now owns the camera and the status, so this session records nothing and
    // leaves the camera alone.
    if (!self || self->scanGeneration_.get() != generation) co_return;
    camera->stop(generation);
    self->isScanning_.set(false);
    FlashProbe::shared().off();
    // Publishes the loop's last similarity, possibly empty, as the value the panel shows.
    self->lastSimilarity_.set(self->scanLatestSimilarity_);
    const Date end = mainExecutor().wallNow();
    self->lastAttemptAt_.set(end);
    // Measured from before the camera start, so it includes camera start-up, unlike the scan
    // window.
    self->lastAttemptSeconds_.set(end.secondsSince(start));
    self->lastAttemptSucceeded_.set(outcome == ScanOutcome::matched);
    // Only a non-match finishes the indicator here; on a match it is left as the loop left it.
    if (outcome != ScanOutcome::matched) UnlockHUD::shared().finish(false);
    if (auto status = statusAfter(outcome, unlock)) self->statusMessage_.set(std::move(*status));
    // Logs the similarity just published, the same value the panel shows.
    AppLog::log(outcomeLine(outcome, unlock, self->lastSimilarity_.get()));
}

}  // namespace orvanta
