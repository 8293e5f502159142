// What Orvanta does once it has finished launching: start the update
// wiring, and on the very first launch make Orvanta start at login.
//
// The offer is made once per user: "orvanta.didOfferLoginItem" is written
// true before the login item is registered, so a registration that fails,
// or a login item the user later switches off, is never offered again. The
// user is not asked.
//
//   runLaunchSequence(*updater.shared());
//   // log: "updater started: feed=… autoCheck=true", then on the first launch
//   //      "login item registered status=1"
//
// User-interface thread only.
#pragma once

namespace orvanta {

class UpdaterController;

// Starts `updater`, then offers the login item unless it was offered before.
void runLaunchSequence(UpdaterController& updater);

}  // namespace orvanta
