// Work that leaves the user-interface thread and comes back.
//
// Inside a task, `co_await runInBackground(fn)` runs `fn` on the installed
// background runner and resumes the task on the main executor with fn's
// result; an exception thrown by `fn` is rethrown at the co_await. Cancelling
// the awaiting task does not stop `fn`: the task sees its flag after `fn`
// returns. The worker lets go of `fn`, with what it holds, before the task
// resumes; the task's frame always ends on the task's own thread.
//
//   auto analysis = co_await runInBackground([frame, pipeline] { return analyse(frame, pipeline); });
//
// A Promise is resolved once, from any thread, and awaited on the main executor:
//
//   Promise<int> answer;
//   std::thread([answer]() mutable { answer.resolve(42); }).detach();
//   int value = co_await answer.value();
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/background_runner.h"
#include "runtime/task.h"

namespace orvanta {

namespace detail {
template <class T>
using StoredValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
}

template <class F>
class BackgroundAwaiter {
public:
    using Result = std::invoke_result_t<F>;

    explicit BackgroundAwaiter(F fn) : fn_(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> frame) {
        detail::CurrentTask task = detail::requireCurrentTask("runInBackground");
        slot_ = std::make_shared<Slot>();
        backgroundRunner().submit([fn = std::optional<F>(std::move(fn_)), slot = slot_, task, frame]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    (*fn)();
                    slot->value.emplace();
                } else {
                    slot->value.emplace((*fn)());
                }
            } catch (...) {
                slot->error = std::current_exception();
            }
            // The job lets go of everything before it resumes the task: the
            // task may finish on its own thread before the worker is done with
            // the job, and its frame, and whatever it shares with `fn`, must
            // end there.
            fn.reset();
            slot.reset();
            detail::scheduleResume(std::exchange(task, {}), frame);
        });
    }

    Result await_resume() {
        if (slot_->error) std::rethrow_exception(slot_->error);
        if constexpr (!std::is_void_v<Result>) return std::move(*slot_->value);
    }

private:
    struct Slot {
        std::optional<detail::StoredValue<Result>> value;
        std::exception_ptr error;
    };
    F fn_;
    std::shared_ptr<Slot> slot_;
};

template <class F>
BackgroundAwaiter<std::decay_t<F>> runInBackground(F&& fn) {
    return BackgroundAwaiter<std::decay_t<F>>(std::forward<F>(fn));
}

template <class T>
class Promise {
    using Stored = detail::StoredValue<T>;
    struct State;

public:
    // Stores the value and resumes every waiting task. Returns false (and
    // changes nothing) when the promise was already resolved. Any thread.
    bool resolve(Stored value = {}) {
        std::vector<std::pair<detail::CurrentTask, std::coroutine_handle<>>> waiters;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value) return false;
            state_->value.emplace(std::move(value));
            waiters = std::move(state_->waiters);
        }
        for (auto& [task, frame] : waiters) detail::scheduleResume(std::exchange(task, {}), frame);
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const {
            std::lock_guard lock(state_->mutex);
            return state_->value.has_value();
        }
        bool await_suspend(std::coroutine_handle<> frame) {
            const detail::CurrentTask task = detail::requireCurrentTask("Promise::value");
            std::lock_guard lock(state_->mutex);
            if (state_->value) return false;  // resolved meanwhile: carry on
            state_->waiters.emplace_back(task, frame);
            return true;
        }
        T await_resume() const {
            if constexpr (!std::is_void_v<T>) {
                std::lock_guard lock(state_->mutex);
                return *state_->value;
            }
        }

    private:
        std::shared_ptr<State> state_;
    };

    Awaiter value() const { return Awaiter(state_); }

private:
    struct State {
        std::mutex mutex;
        std::optional<Stored> value;
        std::vector<std::pair<detail::CurrentTask, std::coroutine_handle<>>> waiters;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvanta
