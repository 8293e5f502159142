// A long-lived state object made the first time it is read.
//
// The application's coordinator and session are made by whoever needs them
// first, and then kept for the rest of the run:
//
//   LazyState<SessionController> session([&] { return SessionController::create(trust); });
//   session.isCreated();          // false: nobody has read it
//   session.get()->refresh();     // made here
//   session.get()->refresh();     // the same one
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace orvanta {

template <class T>
class LazyState {
public:
    explicit LazyState(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}

    // The object, made by the first call.
    const std::shared_ptr<T>& get() {
        if (!value_) value_ = make_();
        return value_;
    }
    bool isCreated() const { return value_ != nullptr; }

private:
    std::function<std::shared_ptr<T>()> make_;
    std::shared_ptr<T> value_;
};

}  // namespace orvanta
