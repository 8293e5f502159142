// Virtual time for a flow that meets real threads: the replayed camera, which
// delivers frames on its own thread at the clip's pace, and background jobs
// (frame analysis, typing) on a real pool.
//
// The flow's delays, polls, deadlines and liveness windows all read the test's
// virtual clock, but the frames arrive in real time. ReplayClock moves the
// virtual clock in 20 ms steps and holds it back wherever it would run ahead
// of the real threads:
//   - while the camera delivers, it never moves past the instant at which the
//     next frame is due (camera start + n / 15 s, n frames delivered so far)
//     before that frame has arrived, so virtual time follows the camera's own
//     clock, also while an analysis runs on the pool (where the camera drops
//     a frame for a busy reader, virtual time falls behind by a frame);
//   - while the camera does not deliver (not started, stopped, or the clip has
//     run out, as the capture session tells, whatever frames it dropped), it
//     moves only when no background job is in flight, so a job costs no
//     virtual time there;
//   - while a hold the test sets answers true, it does not move at all: work
//     that takes no virtual time in the flow's own terms (the typing, whose
//     pauses the recording keyboard only notes) costs none here either,
//     however long the real thread takes.
// Every wait is bounded; nothing sleeps for a fixed time.
//
//   TrackedPool pool(2);                       // installed as the background runner
//   ReplayClock clock(env.runtime.ui, pool, coordinator->camera());
//   env.sessionEvents.deliver(SessionEvent::didWake);
//   ASSERT_TRUE(clock.runUntil([&] { return coordinator->lastAttemptSucceeded().get().has_value(); }, 15s));
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

#include "camera/camera_manager.h"
#include "platform/linux/capture/linux_capture_session.h"
#include "runtime/background_runner.h"
#include "runtime/clock.h"
#include "runtime/subscription.h"
#include "support/manual_executor.h"

namespace orvanta::testing {

// A real thread pool that knows how many of its jobs have not finished. A
// finished job wakes the main executor, so a wait for the count to drop ends.
class TrackedPool final : public BackgroundRunner {
public:
    explicit TrackedPool(std::size_t threads) : pool_(threads) {}
    void submit(std::function<void()> job) override;
    std::stop_token shutdownToken() const override { return pool_.shutdownToken(); }
    std::size_t inFlight() const { return inFlight_.load(); }

private:
    std::atomic<std::size_t> inFlight_{0};
    ThreadPoolRunner pool_;  // last: its workers finish before the count goes
};

class ReplayClock {
public:
    static constexpr Duration step = std::chrono::milliseconds(20);

    // After each start of `camera` (on a Linux capture session), a frame comes
    // every `frameInterval` until the clip has run out.
    ReplayClock(ManualExecutor& ui, const TrackedPool& pool, const CameraManager& camera,
                Duration frameInterval = std::chrono::microseconds(66'667));

    // Keeps the clock still while `hold()` answers true; `hold` runs on the
    // user-interface thread between steps.
    void holdWhile(std::function<bool()> hold) { hold_ = std::move(hold); }

    // Runs the flow until `done()` holds or the virtual clock has moved by
    // `virtualLimit`; answers done().
    bool runUntil(const std::function<bool()>& done, Duration virtualLimit);

    // Frames delivered since the camera's latest start.
    std::size_t framesDelivered() const { return delivered_; }
    // When the camera last started, on the virtual clock.
    std::optional<ContinuousInstant> cameraStartedAt() const { return startedAt_; }

private:
    bool cameraDelivers() const;
    // Waits, bounded, for what must happen before the clock may move one step.
    void holdBack();

    ManualExecutor& ui_;
    const TrackedPool& pool_;
    const CameraManager& camera_;
    const LinuxCaptureSession& session_;
    const Duration frameInterval_;
    std::optional<ContinuousInstant> startedAt_;
    std::size_t delivered_ = 0;
    bool runDry_ = false;  // the camera stopped delivering, yet the session did not tell the clip's end
    std::function<bool()> hold_;
    Subscription running_;
    Subscription frames_;
};

}  // namespace orvanta::testing
