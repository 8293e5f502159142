// Cancellable tasks on the user-interface thread.
//
// A Task<T> is a lazily started C++20 coroutine. `spawn` starts one as an
// independent task on the main executor (it begins at the executor's next
// turn) and returns a handle that can cancel it. Inside a task, `co_await` on
// another Task<T> runs that task as part of this one, sharing its cancellation
// flag; `sleepFor` waits on the executor's clock and throws CancellationError
// as soon as the task is cancelled; `runInBackground` (background.h) hands a
// job to a worker thread and resumes here when it is done.
//
//   static Task<void> armAfter(std::weak_ptr<Coordinator> weak, Duration delay) {
//       try { co_await sleepFor(delay); } catch (const CancellationError&) { co_return; }
//       auto self = weak.lock();
//       if (!self || isCancelled()) co_return;
//       ...
//   }
//   TaskHandle arm = spawn(armAfter(weak_from_this(), 300ms));
//   arm.cancel();
//
// Write tasks as free or static functions that take what they need by value
// and hold owners by weak_ptr: a coroutine lambda's captures die with the
// lambda, and a member coroutine keeps a raw `this`. Keep every co_await in a
// plain statement or initialisation.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace orvanta {

// Thrown into a task that waits while (or after) it is cancelled.
struct CancellationError : std::exception {
    const char* what() const noexcept override { return "task cancelled"; }
};

namespace detail {

// What a spawned task and its handles share.
struct TaskState {
    explicit TaskState(std::uint64_t taskId) : id(taskId) {}

    void cancel();
    // Installs the function that wakes a cancellable wait; false (nothing installed)
    // when the task is already cancelled.
    bool setWake(std::function<void()> wake);
    void clearWake();

    const std::uint64_t id;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};

private:
    std::mutex mutex_;
    std::function<void()> wake_;
};

// Owns the outermost coroutine frame of a spawned task. Every pending
// resumption holds one of these, so a task that nothing can resume any more is
// destroyed, with all the frames it awaits.
class RootFrame {
public:
    explicit RootFrame(std::coroutine_handle<> frame) : frame_(frame) {}
    ~RootFrame() { frame_.destroy(); }
    RootFrame(const RootFrame&) = delete;
    RootFrame& operator=(const RootFrame&) = delete;

private:
    std::coroutine_handle<> frame_;
};

// The task running on this thread right now (empty outside a task).
struct CurrentTask {
    std::shared_ptr<TaskState> state;
    std::shared_ptr<RootFrame> root;
    Executor* executor = nullptr;
};
const CurrentTask& currentTask();
// Like currentTask(), but throws std::logic_error outside a task.
const CurrentTask& requireCurrentTask(const char* what);

// Resumes `frame` now, with `task` current while it runs.
void resumeAsTask(const CurrentTask& task, std::coroutine_handle<> frame);
// Posts a resumption of `frame` to the task's executor. Any thread. The
// caller hands over its hold on the task: held anywhere else, the last hold
// could end after the resumption has finished the task, and the frame would
// end on the caller's thread rather than the executor's.
void scheduleResume(CurrentTask task, std::coroutine_handle<> frame);

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    std::shared_ptr<TaskState> rootState;  // set on the outermost frame of a spawned task

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation) return promise.continuation;
            promise.finishRoot();
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
    void finishRoot() noexcept;
};

template <class T>
struct ValuePromise : PromiseBase {
    std::optional<T> value;
    void return_value(T result) { value.emplace(std::move(result)); }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct ValuePromise<void> : PromiseBase {
    void return_void() noexcept {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::ValuePromise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (frame_) frame_.destroy();
            frame_ = std::exchange(other.frame_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (frame_) frame_.destroy();
    }

    struct Awaiter {
        Handle frame;
        bool await_ready() const noexcept { return !frame || frame.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
            frame.promise().continuation = awaiting;
            return frame;  // start the awaited task right away, as part of this one
        }
        T await_resume() { return frame.promise().take(); }
    };
    Awaiter operator co_await() && noexcept { return Awaiter{frame_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{frame_}; }

    // Hands the frame over (used by spawn).
    Handle release() noexcept { return std::exchange(frame_, nullptr); }

private:
    explicit Task(Handle frame) : frame_(frame) {}
    Handle frame_;
};

// A handle on a spawned task: cancel it, ask about it, compare identities.
// Copies share the task. Any thread.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

    void cancel() const {
        if (state_) state_->cancel();
    }
    bool isCancelled() const { return state_ && state_->cancelled.load(); }
    bool isFinished() const { return state_ && state_->finished.load(); }
    bool isValid() const { return static_cast<bool>(state_); }
    std::uint64_t id() const { return state_ ? state_->id : 0; }

    bool operator==(const TaskHandle& other) const { return state_ == other.state_; }

private:
    std::shared_ptr<detail::TaskState> state_;
};

// Starts `task` on `executor` (the main one by default) at its next turn.
TaskHandle spawn(Task<void> task);
TaskHandle spawn(Task<void> task, Executor& executor);

// The current task's cancellation flag; false outside a task.
bool isCancelled();
// Throws CancellationError when the current task is cancelled.
void checkCancellation();

// Awaitable wait on the executor's clock; throws CancellationError when the
// task is cancelled before or during the wait.
class SleepAwaiter {
public:
    explicit SleepAwaiter(Duration delay) : delay_(delay) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> frame);
    void await_resume();

private:
    Duration delay_;
    std::shared_ptr<detail::TaskState> state_;
};

inline SleepAwaiter sleepFor(Duration delay) { return SleepAwaiter(delay); }

}  // namespace orvanta
