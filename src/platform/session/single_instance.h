// One running Orvanta per data folder: the first start claims the one place,
// a later start finds it taken and hands over to the running one, whatever
// way (session bus or none) each of them has to the desktop.
//
// Two copies would both scan the same wake and both type the password, and
// each would overwrite the other's enrolled faces. So `main` claims the place
// before anything else starts; a start that finds it taken asks the running
// Orvanta to open its panel (which may fail where the two cannot reach each
// other) and ends:
//
//   SingleInstance& instance = ...;                  // the composition root's choice
//   if (instance.claim() == InstanceClaim::second) {
//       instance.askToShowPanel();                   // throws SingleInstanceError
//       return 0;
//   }
//   instance.setShowPanelHandler([&] { app.showPanel(); });   // later starts ask for this
//
// A first claim holds until the object goes (or the process ends). claim and
// askToShowPanel may block briefly (a bus round trip) and are made once, at
// start; the handler runs on the user-interface thread.
#pragma once

#include <functional>
#include <stdexcept>

namespace orvanta {

enum class InstanceClaim {
    first,   // this process holds the place now
    second,  // another Orvanta holds it
};

// The place could not be claimed or the running Orvanta not asked; what()
// says why, in English.
class SingleInstanceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    // Claims the place. Throws SingleInstanceError when it cannot be told
    // whether another Orvanta holds it. A blocking call
    // (runtime/scoped_blocking_call.h), marked here for every backend.
    InstanceClaim claim();

    // After a `second` claim: asks the running Orvanta to open its panel and
    // returns once it has agreed. Throws SingleInstanceError when it cannot
    // be reached (this start has no way to ask, or no answer came).
    // A blocking call, marked here for every backend.
    void askToShowPanel();

    // After a `first` claim: `handler` runs on the user-interface thread each
    // time a later start asks for the panel; an empty handler ignores them.
    virtual void setShowPanelHandler(std::function<void()> handler) = 0;

protected:
    virtual InstanceClaim doClaim() = 0;
    virtual void doAskToShowPanel() = 0;
};

}  // namespace orvanta
