// The application's main executor: the runtime's task queue, run by the Qt event loop.
//
// Orvanta's user-interface thread is the thread of the Qt event loop. This
// executor keeps all of its work in a TaskQueue (the same queue, with the same
// order, as the tests' manual executor) and asks Qt only to wake it up: one
// queued wake-up at a time for posted work, from any thread, and one timer
// armed for the earliest deadline. Each wake-up runs the work that is ready,
// then re-arms the timer.
//
// Deadlines are instants of the continuous clock, which keeps counting while
// the machine sleeps; Qt's timers count on the monotonic clock, which does
// not. After a suspend a timer armed before it would fire as late as the
// sleep was long, so whoever learns of the wake (the session monitor) calls
// rearmAfterWake(), and timers that fell due during the sleep run at once.
//
//   QApplication app(argc, argv);
//   QtExecutor executor;                  // after the application, on its thread
//   installMainExecutor(&executor);
//   ...
//   onSystemDidWake([&] { executor.rearmAfterWake(); });
//   int status = app.exec();
//   installMainExecutor(nullptr);
//
// post, postAfter, cancelTimer, now, wallNow and rearmAfterWake may be called
// from any thread; make and destroy the executor on the event loop's thread,
// after every other thread has stopped posting to it. The clocks can be
// injected (tests move the continuous clock without the monotonic one).
// This header includes no Qt header.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/task_queue.h"

namespace orvanta {

class QtExecutor final : public Executor {
public:
    // Where the executor reads the time; both are called from any thread.
    struct Clocks {
        std::function<ContinuousInstant()> continuousNow = systemContinuousNow;
        std::function<Date()> wallNow = systemWallNow;
    };

    QtExecutor();
    explicit QtExecutor(Clocks clocks);
    ~QtExecutor() override;
    QtExecutor(const QtExecutor&) = delete;
    QtExecutor& operator=(const QtExecutor&) = delete;

    void post(std::function<void()> fn) override;
    TimerId postAfter(Duration delay, std::function<void()> fn) override;
    void cancelTimer(TimerId id) override;
    ContinuousInstant now() const override;
    Date wallNow() const override;
    bool runsOnThisThread() const override;

    // Arms the timer anew for the earliest deadline as the continuous clock
    // stands now: call it when the system has woken from sleep.
    void rearmAfterWake();

    // Whether work is ready to run now (posted, or a timer due).
    bool hasReadyWorkForTesting() const;
    // The earliest timer's deadline, if any.
    std::optional<ContinuousInstant> nextDueForTesting() const;

private:
    struct Wakers;

    // Queues one wake-up of the event loop's thread unless one is queued already.
    void requestWake();
    // Runs the work that was ready when it started, then re-arms the timer.
    void pump();
    void armTimer();

    const Clocks clocks_;
    const std::thread::id owner_;
    TaskQueue queue_;
    std::atomic<bool> wakePending_{false};
    std::unique_ptr<Wakers> wakers_;
};

}  // namespace orvanta
