// A stored value that tells its observers when it changes.
//
// Controllers expose their state as Observable members; views and other
// controllers subscribe and re-read. `set` notifies only when the new value
// differs from the old one (a NaN always differs; a type without == always
// notifies); `setNotifyingAlways` notifies on every assignment, for the few
// properties that must. Observers run synchronously, on the thread that set
// the value.
//
// Observables belong to the user-interface thread: set, subscribe and the
// notification check it (thread_checks.h) and abort when called elsewhere
// while a main executor is installed. Work finished on another thread posts
// its result to the main executor and sets the value there.
//
//   Observable<bool> isScanning{false};
//   Subscription s = isScanning.subscribe([&] { render(isScanning.get()); });
//   isScanning.set(true);    // render runs
//   isScanning.set(true);    // nothing: the value did not change
//
//   // fires once, at the first change of either, then is spent
//   Subscription once = observeOnce({&monitor.isScreenLocked, &monitor.eventCount}, onLockEvent);
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "runtime/subscription.h"
#include "runtime/thread_checks.h"

namespace orvanta {

// The subscriber list shared by every observable; observers may subscribe or
// unsubscribe from inside a notification.
class ObservableBase {
public:
    ObservableBase() : registry_(std::make_shared<Registry>()) {}
    ObservableBase(const ObservableBase&) = delete;
    ObservableBase& operator=(const ObservableBase&) = delete;

    Subscription subscribe(std::function<void()> onChange) const;

protected:
    void notify() const;

private:
    struct Registry {
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> observers;
    };
    std::shared_ptr<Registry> registry_;
};

template <class T>
class Observable : public ObservableBase {
public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }

    // Stores the value; notifies when it differs from the stored one.
    void set(T value) {
        ORVANTA_ASSERT_MAIN_THREAD_IN("Observable::set");
        if (!differs(value_, value)) return;
        value_ = std::move(value);
        notify();
    }
    // Stores the value and notifies, changed or not.
    void setNotifyingAlways(T value) {
        ORVANTA_ASSERT_MAIN_THREAD_IN("Observable::setNotifyingAlways");
        value_ = std::move(value);
        notify();
    }
    // Stores the value without telling anyone (initial values).
    void setSilently(T value) {
        ORVANTA_ASSERT_MAIN_THREAD_IN("Observable::setSilently");
        value_ = std::move(value);
    }

private:
    static bool differs(const T& a, const T& b) {
        if constexpr (std::equality_comparable<T>) {
            return !(a == b);  // NaN != NaN, so a NaN always counts as a change
        } else {
            return true;
        }
    }

    T value_{};
};

// Calls `onChange` once, at the first change of any of `observables`; the
// returned subscription cancels the watch if it has not fired yet.
Subscription observeOnce(std::initializer_list<const ObservableBase*> observables, std::function<void()> onChange);

}  // namespace orvanta
