// claimOrHandOver: the claim, the ask for the panel, and the one line about it.
#include "app/instance_handover.h"

#include "build_facts.h"
#include "platform/linux/core/xdg_app_paths.h"
#include "platform/linux/session/single_instance_choice.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::unique_ptr<SingleInstance> sessionSingleInstance() {
    const XdgAppPaths paths(XdgAppPaths::Environment::ofThisProcess());
    return chooseSingleInstance(BuildFacts::bundleIdentifier, paths.dataDirectory());
}

std::optional<int> claimOrHandOver(SingleInstance* instance, bool withCameraReplay, std::ostream& errors) {
    ScopedAllowBlocking allow("a start must know whether another Orvanta runs before it starts anything");
    // With no place there is nothing to claim, so the start goes on; main then sets no panel
    // handler, since instance stays null.
    if (instance == nullptr) {
        errors << "orvanta: cannot tell whether Orvanta already runs: no data folder (neither XDG_DATA_HOME nor a "
                  "home is set)\n";
        return std::nullopt;
    }
    // Set to first only so the variable has a value; a throwing claim returns 1 before it is read.
    InstanceClaim claim = InstanceClaim::first;
    try {
        claim = instance->claim();
    } catch (const SingleInstanceError& error) {
        errors << "orvanta: not starting: cannot tell whether Orvanta already runs: " << error.what() << '\n';
        return 1;
    }
    if (claim == InstanceClaim::first) return std::nullopt;
    // Checked before any ask, so a start with a replay never reaches askToShowPanel and leaves the
    // running Orvanta alone.
    if (withCameraReplay) {
        errors << "orvanta: Orvanta is already running; ORVANTA_CAMERA_REPLAY applies only to a new start: quit the "
                  "running Orvanta first (scripts/run does)\n";
        return 2;
    }
    // A failed ask still returns 0: another Orvanta holds the place either way, so this start ends
    // rather than run beside it.
    try {
        instance->askToShowPanel();
        errors << "orvanta: Orvanta is already running; asked it to open its panel\n";
    } catch (const SingleInstanceError& error) {
        errors << "orvanta: Orvanta is already running; could not ask it to open its panel: " << error.what() << '\n';
    }
    return 0;
}

}  // namespace orvanta
