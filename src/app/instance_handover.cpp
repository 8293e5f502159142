// claimOrHandOver: the claim, the ask for the panel, and the one line about it.
#include "app/instance_handover.h"

#include "build_facts.h"
#include "platform/linux/session/single_instance_choice.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::unique_ptr<SingleInstance> sessionSingleInstance() { return chooseSingleInstance(BuildFacts::bundleIdentifier); }

bool claimOrHandOver(SingleInstance* instance, std::ostream& errors) {
    ScopedAllowBlocking allow("a start must know whether another Orvanta runs before it starts anything");
    if (instance == nullptr) {
        errors << "orvanta: cannot tell whether Orvanta already runs: no session bus and no XDG_RUNTIME_DIR\n";
        return true;
    }
    InstanceClaim claim = InstanceClaim::first;
    try {
        claim = instance->claim();
    } catch (const SingleInstanceError& error) {
        errors << "orvanta: cannot tell whether Orvanta already runs: " << error.what() << '\n';
        return true;
    }
    if (claim == InstanceClaim::first) return true;
    try {
        instance->askToShowPanel();
        errors << "orvanta: Orvanta is already running; asked it to open its panel\n";
    } catch (const SingleInstanceError& error) {
        errors << "orvanta: Orvanta is already running; could not ask it to open its panel: " << error.what() << '\n';
    }
    return false;
}

}  // namespace orvanta
