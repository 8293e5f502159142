// The user-interface thread, as something code can post work to.
//
// Orvanta keeps all of its state on one thread. Everything that touches that
// state runs as a function posted to the main executor, or as a task spawned on
// it (see task.h). The application installs an executor backed by the Qt event
// loop (runtime/qt/qt_executor.h); tests install a manual one whose clock moves
// only when the test says so. Both keep their work in a TaskQueue, which fixes
// the order: posted functions first, in posting order, then due timers by due
// time, ties in posting order.
//
//   mainExecutor().post([weak] { if (auto self = weak.lock()) self->refresh(); });
//   TimerId t = mainExecutor().postAfter(std::chrono::seconds(1), poll);
//   mainExecutor().cancelTimer(t);
//
// `now()` and `wallNow()` may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/clock.h"
#include "runtime/thread_checks.h"

namespace orvanta {

using TimerId = std::uint64_t;

class Executor {
public:
    virtual ~Executor() = default;

    // Runs `fn` on the executor's thread after everything posted before it. Any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Runs `fn` once `delay` has passed on the continuous clock. Any thread.
    virtual TimerId postAfter(Duration delay, std::function<void()> fn) = 0;
    // Drops a timer that has not fired yet; a no-op for one that has. Any thread.
    virtual void cancelTimer(TimerId id) = 0;

    virtual ContinuousInstant now() const = 0;
    virtual Date wallNow() const = 0;

    // True when called on the thread that runs the posted functions.
    virtual bool runsOnThisThread() const = 0;
};

// The process-wide executor. main() installs the Qt one; test fixtures install theirs
// and uninstall it (install nullptr) when they end.
void installMainExecutor(Executor* executor);
Executor& mainExecutor();
bool hasMainExecutor();

}  // namespace orvanta
