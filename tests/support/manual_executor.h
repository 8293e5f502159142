// An executor on virtual time, for tests.
//
// Nothing runs until the test asks: `runUntilIdle` runs every posted function
// and every timer already due, without moving the clock; `advance` moves the
// clock forward, running timers in due order (ties in posting order) and what
// they post along the way. Work may be posted from other threads; `runUntil`
// waits (in real time, bounded) for such work when a test uses real threads.
// The order itself is the runtime's TaskQueue, shared with the Qt executor.
//
//   ManualExecutor ui;
//   installMainExecutor(&ui);
//   spawn(waitThenSet(flag));
//   ui.advance(300ms);
//   EXPECT_TRUE(flag);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "runtime/executor.h"
#include "runtime/task_queue.h"

namespace orvanta::testing {

class ManualExecutor final : public Executor {
public:
    // The clock starts at a fixed instant (one hour after boot) and a fixed date.
    ManualExecutor();
    ~ManualExecutor() override;

    void post(std::function<void()> fn) override;
    TimerId postAfter(Duration delay, std::function<void()> fn) override;
    void cancelTimer(TimerId id) override;
    ContinuousInstant now() const override;
    Date wallNow() const override;
    bool runsOnThisThread() const override;

    // Runs posted functions and due timers until none is left; returns how many ran.
    std::size_t runUntilIdle();
    // Moves the clock forward by `delta`, running everything that falls due on the way.
    void advance(Duration delta);
    // Runs work as it arrives (also from other threads) until `done()` holds or
    // `realTimeout` passes; returns done().
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

    void setWallNow(Date date);
    std::size_t pendingTimers() const;
    std::size_t pendingPosts() const;
    // Drops everything queued without running it (releasing suspended tasks).
    void discardAll();

private:
    bool runOne();
    void setNow(ContinuousInstant instant);
    void noteArrival();

    TaskQueue queue_;
    mutable std::mutex clockMutex_;
    ContinuousInstant now_;
    Date wallStart_;
    ContinuousInstant wallStartAt_;
    std::mutex arrivalMutex_;
    std::condition_variable arrived_;
    std::uint64_t arrivals_ = 0;
    const std::thread::id owner_;
};

}  // namespace orvanta::testing
