// ReplayClock: virtual time that keeps pace with the replayed camera and the pool.
#include "replay_clock.h"

#include <chrono>

#include "runtime/executor.h"

namespace orvanta::testing {

namespace {

// Long enough for a frame or a job on a loaded machine; a wait that ends
// without it lets the clock go on, so a test fails on its outcome, not a hang.
constexpr std::chrono::milliseconds boundedWait{10'000};

}  // namespace

void TrackedPool::submit(std::function<void()> job) {
    ++inFlight_;
    pool_.submit([this, job = std::move(job)] {
        struct Done {
            std::atomic<std::size_t>& count;
            ~Done() {
                --count;
                mainExecutor().post([] {});
            }
        } done{inFlight_};
        job();
    });
}

ReplayClock::ReplayClock(ManualExecutor& ui, const TrackedPool& pool, const CameraManager& camera,
                         Duration frameInterval)
    : ui_(ui),
      pool_(pool),
      camera_(camera),
      session_(dynamic_cast<const LinuxCaptureSession&>(camera.session())),
      frameInterval_(frameInterval) {
    running_ = camera_.isRunning().subscribe([this] {
        if (!camera_.isRunning().get()) return;
        startedAt_ = ui_.now();
        delivered_ = 0;
        runDry_ = false;
    });
    frames_ = camera_.currentFrame().subscribe([this] {
        if (camera_.currentFrame().get()) ++delivered_;
    });
}

bool ReplayClock::cameraDelivers() const {
    return camera_.isRunning().get() && startedAt_ && !session_.sourceHasEnded() && !runDry_;
}

void ReplayClock::holdBack() {
    if (hold_ && hold_()) {
        ui_.runUntil([&] { return !hold_(); }, boundedWait);
        ui_.runUntilIdle();
        return;
    }
    if (cameraDelivers()) {
        const ContinuousInstant nextDue = *startedAt_ + frameInterval_ * static_cast<long>(delivered_);
        if (ui_.now() + step <= nextDue) return;
        const std::size_t before = delivered_;
        if (!ui_.runUntil([&] { return delivered_ > before || !cameraDelivers(); }, boundedWait)) runDry_ = true;
        return;
    }
    if (pool_.inFlight() > 0) ui_.runUntil([&] { return pool_.inFlight() == 0; }, boundedWait);
}

bool ReplayClock::runUntil(const std::function<bool()>& done, Duration virtualLimit) {
    const ContinuousInstant limit = ui_.now() + virtualLimit;
    for (;;) {
        ui_.runUntilIdle();
        if (done()) return true;
        if (ui_.now() >= limit) return false;
        holdBack();
        if (done()) return true;
        ui_.advance(step);
    }
}

}  // namespace orvanta::testing
