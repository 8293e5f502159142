// What the update policy reads of the unlock flow: whether the screen is
// locked and whether a scan runs, asked at the moment of each test.
//
// The unlock flow is busy when the login session reports its screen as
// locked, or else when the current unlock coordinator exists and is
// scanning. The lock is asked first; whether a scan runs is asked only when
// the screen is not locked. Before any coordinator exists (or after it is
// gone), only the lock counts.
//
// The application wires the two questions to the session query on the
// SessionEvents it hands the coordinator's lock monitor, and to the current
// coordinator; tests give their own:
//
//   UnlockFlowProbe probe{
//       .sessionScreenIsLocked = [&events] { return askSessionScreenIsLocked(events); },
//       .coordinatorIsScanning = [] { auto c = UnlockCoordinator::current(); return c && c->isScanning().get(); },
//   };
//   if (probe.isBusy()) defer();
//
// There is no lock and no notification between the update policy and the
// unlock flow: each test reads the state as it is.
#pragma once

#include <functional>

namespace orvanta {

struct UnlockFlowProbe {
    // Whether the login session reports its screen as locked now.
    std::function<bool()> sessionScreenIsLocked;
    // Whether the current unlock coordinator scans now; false while there is none.
    std::function<bool()> coordinatorIsScanning;

    // The busy rule. A question left empty counts as "no".
    bool isBusy() const {
        if (sessionScreenIsLocked && sessionScreenIsLocked()) return true;
        return coordinatorIsScanning && coordinatorIsScanning();
    }
};

}  // namespace orvanta
