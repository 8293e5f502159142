// A background runner that runs nothing until the test says so.
//
//   ManualBackgroundRunner background;
//   installBackgroundRunner(&background);
//   ...                       // a task awaits runInBackground(job)
//   background.runNext();     // job runs on the test's thread; its continuation is posted
//   ui.runUntilIdle();        // the task resumes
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
    // Runs the oldest queued job on the calling thread; false when none was queued.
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
