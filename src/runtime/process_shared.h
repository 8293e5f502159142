// The holder of a process-wide instance that is made on first use and ended
// before main returns.
//
// A shared instance kept in a function-local static would otherwise be
// destroyed after main, when the application object, the event loop and the
// services it was made from are already gone. Its holder ends it earlier:
// main's owner of the shared instances calls end() while all of that still
// exists, and the instance is never made again in this run.
//
//   ProcessShared<UnlockHUD>& holder() {
//       static ProcessShared<UnlockHUD> instance("the scan indicator");
//       return instance;
//   }
//   holder().get([] { return UnlockHUD::create(...); });   // made by the first call
//   if (auto last = holder().end()) last->hide();          // its last step; get() throws from now on
//   holder().reset();                                      // tests: gone, made again by the next get()
//
// One thread (the one the instance is confined to).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace orvanta {

template <class T>
class ProcessShared {
public:
    // `what` names the instance in the error of a use after the end.
    explicit ProcessShared(const char* what) : what_(what) {}
    ProcessShared(const ProcessShared&) = delete;
    ProcessShared& operator=(const ProcessShared&) = delete;

    // The instance, made by `make` on the first call. Throws std::logic_error
    // after end(): nothing may outlive the run's end.
    template <class Make>
    const std::shared_ptr<T>& get(Make&& make) {
        if (ended_) throw std::logic_error(std::string(what_) + " is used after the end of the run");
        if (!instance_) instance_ = std::forward<Make>(make)();
        return instance_;
    }

    // Ends the run's instance: hands it over for a last step (nullptr when it
    // was never made) and makes no other.
    std::shared_ptr<T> end() {
        ended_ = true;
        return std::exchange(instance_, nullptr);
    }
    bool ended() const { return ended_; }

    // Lets go of the instance, also after end(); the next get() makes a new one.
    void reset() {
        instance_.reset();
        ended_ = false;
    }

private:
    const char* what_;
    std::shared_ptr<T> instance_;
    bool ended_ = false;
};

}  // namespace orvanta
