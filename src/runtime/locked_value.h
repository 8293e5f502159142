// A value that several threads read and write, behind one mutex.
//
// The coordinator mirrors its scan generation into one of these so the typing
// thread can ask whether its scan is still current:
//
//   LockedValue<std::uint64_t> liveGeneration{0};
//   liveGeneration.set(7);                       // user-interface thread
//   if (liveGeneration.get() != mine) return;    // typing thread
#pragma once

#include <mutex>
#include <utility>

namespace orvanta {

template <class T>
class LockedValue {
public:
    LockedValue() = default;
    explicit LockedValue(T initial) : value_(std::move(initial)) {}

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs `fn` with the value locked; returns what `fn` returns.
    template <class F>
    decltype(auto) withLock(F&& fn) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(fn)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace orvanta
