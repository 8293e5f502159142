// Spawning, resuming and cancelling tasks.
#include "runtime/task.h"

#include <cstdio>
#include <stdexcept>
#include <typeinfo>

namespace orvanta {

namespace detail {

namespace {
thread_local CurrentTask runningTask;
std::atomic<std::uint64_t> nextTaskId{1};

class CurrentTaskScope {
public:
    explicit CurrentTaskScope(const CurrentTask& task) : saved_(std::exchange(runningTask, task)) {}
    ~CurrentTaskScope() { runningTask = std::move(saved_); }

private:
    CurrentTask saved_;
};
}  // namespace

void TaskState::cancel() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        cancelled.store(true);
        wake = std::move(wake_);
        wake_ = nullptr;
    }
    if (wake) wake();
}

bool TaskState::setWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    if (cancelled.load()) return false;
    wake_ = std::move(wake);
    return true;
}

void TaskState::clearWake() {
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    dropped = std::move(wake_);
    wake_ = nullptr;
}

const CurrentTask& currentTask() { return runningTask; }

const CurrentTask& requireCurrentTask(const char* what) {
    if (!runningTask.state) throw std::logic_error(std::string(what) + " awaited outside a spawned task");
    return runningTask;
}

void resumeAsTask(const CurrentTask& task, std::coroutine_handle<> frame) {
    CurrentTaskScope scope(task);
    frame.resume();
}

void scheduleResume(CurrentTask task, std::coroutine_handle<> frame) {
    Executor* executor = task.executor;
    executor->post([task = std::move(task), frame] { resumeAsTask(task, frame); });
}

void PromiseBase::finishRoot() noexcept {
    if (!rootState) return;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orvanta: task %llu ended with %s: %s\n",
                         static_cast<unsigned long long>(rootState->id), typeid(e).name(), e.what());
        } catch (...) {
            std::fprintf(stderr, "orvanta: task %llu ended with an unknown exception\n",
                         static_cast<unsigned long long>(rootState->id));
        }
    }
    rootState->clearWake();
    rootState->finished.store(true);
}

}  // namespace detail

TaskHandle spawn(Task<void> task) { return spawn(std::move(task), mainExecutor()); }

TaskHandle spawn(Task<void> task, Executor& executor) {
    auto frame = task.release();
    auto state = std::make_shared<detail::TaskState>(detail::nextTaskId.fetch_add(1));
    frame.promise().rootState = state;
    detail::scheduleResume({state, std::make_shared<detail::RootFrame>(frame), &executor}, frame);
    return TaskHandle(std::move(state));
}

bool isCancelled() {
    const auto& task = detail::currentTask();
    return task.state && task.state->cancelled.load();
}

void checkCancellation() {
    if (isCancelled()) throw CancellationError();
}

bool SleepAwaiter::await_ready() {
    state_ = detail::requireCurrentTask("sleepFor").state;
    return state_->cancelled.load();
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> frame) {
    const detail::CurrentTask task = detail::currentTask();
    Executor* executor = task.executor;
    // The timer and a cancellation race to resume; both run on the executor's
    // thread, so a plain flag decides which one wins.
    auto resumed = std::make_shared<bool>(false);
    auto resumeOnce = [task, frame, resumed] {
        if (*resumed) return;
        *resumed = true;
        detail::resumeAsTask(task, frame);
    };
    const TimerId timer = executor->postAfter(delay_, resumeOnce);
    // The wake holds the frame weakly: a task whose timer was dropped must not be
    // kept alive by its own handle. It runs on the cancelling thread, which may
    // be any: it drops the timer while it still holds the task, then hands its
    // hold over to the resumption, so that the task ends on its executor.
    auto wake = [executor, timer, resumed, frame, state = std::weak_ptr(task.state),
                 root = std::weak_ptr(task.root)] {
        auto liveRoot = root.lock();
        auto liveState = state.lock();
        if (!liveRoot || !liveState) return;
        executor->cancelTimer(timer);
        executor->post([resumeTask = detail::CurrentTask{std::move(liveState), std::move(liveRoot), executor}, frame,
                        resumed] {
            if (*resumed) return;
            *resumed = true;
            detail::resumeAsTask(resumeTask, frame);
        });
    };
    if (!task.state->setWake(wake)) wake();  // cancelled before the wake was in place
}

void SleepAwaiter::await_resume() {
    state_->clearWake();
    if (state_->cancelled.load()) throw CancellationError();
}

}  // namespace orvanta
