// A background runner that runs nothing until the test says so.
//
//   ManualBackgroundRunner background;
//   installBackgroundRunner(&background);
//   ...                       // a task awaits runInBackground(job)
//   background.runNext();     // the job runs, and is done when this returns; its continuation is posted
//   ui.runUntilIdle();        // the task resumes
//
// Each job runs on a thread of its own while the test's thread waits for it,
// so that it is off the user-interface thread as it would be in the
// application: it may block (scoped_blocking_call.h) and may not touch
// user-interface state.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "runtime/background_runner.h"

namespace orvanta::testing {

class ManualBackgroundRunner final : public BackgroundRunner {
public:
    void submit(std::function<void()> job) override;

    std::size_t pending() const;
    // Runs the oldest queued job and waits for it; false when none was queued.
    // An exception thrown by the job is rethrown here.
    bool runNext();
    // Runs jobs until none is queued (also those queued by the jobs themselves).
    std::size_t runAll();
    // Drops every queued job without running it.
    void discardAll();

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace orvanta::testing
