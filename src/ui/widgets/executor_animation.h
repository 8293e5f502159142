// A progress from 0 to 1 over a fixed time, ticking on the main executor.
//
// The enrollment window's transitions (the phase change, the prompt's
// cross-fade, the ring's ticks) move along one of these rather than along a
// Qt animation, so that they follow the executor's clock: in the application
// that is the real continuous clock, in tests the virtual one, where a test
// advances 175 ms and finds a 0.35 s transition half-way.
//
//   ExecutorAnimation fade(std::chrono::milliseconds(200), ExecutorAnimation::easeInOut,
//                          [this](double progress) { opacity_ = progress; update(); });
//   fade.start();          // progress 0 now, then about 60 ticks a second, 1 at the end
//   fade.finish();         // jumps to 1 at once
//
// The callback runs on the user-interface thread, also for the first (0) and
// the last (1) value. Destroying the animation stops it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace orvanta {

class ExecutorAnimation {
public:
    using Easing = double (*)(double);
    // The timing curves the windows use, as cubic Béziers through (0, 0) and (1, 1).
    static double easeInOut(double progress);  // control points (0.42, 0) and (0.58, 1)
    static double easeOut(double progress);    // control points (0, 0) and (0.58, 1)

    ExecutorAnimation(Duration duration, Easing easing, std::function<void(double)> onProgress);
    ~ExecutorAnimation();
    ExecutorAnimation(const ExecutorAnimation&) = delete;
    ExecutorAnimation& operator=(const ExecutorAnimation&) = delete;

    // (Re)starts from 0 at the executor's current instant.
    void start();
    // Ends a running animation at 1 now; nothing when it is not running.
    void finish();
    bool isRunning() const { return running_; }
    // The eased progress of the run now under way or last run (1 when never started).
    double value() const { return value_; }

    static constexpr Duration frameInterval = std::chrono::microseconds(16667);

private:
    void tick();
    void scheduleTick();
    void cancelTick();

    Duration duration_;
    Easing easing_;
    std::function<void(double)> onProgress_;
    ContinuousInstant startedAt_{};
    bool running_ = false;
    double value_ = 1;
    std::optional<TimerId> timer_;
    // Lets a tick that is already queued find out that the animation is gone.
    std::shared_ptr<ExecutorAnimation*> self_;
};

}  // namespace orvanta
