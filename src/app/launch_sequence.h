// What Orvanta does once it has finished launching: start the update
// wiring, and on the very first launch make Orvanta start at login.
//
// The offer is made once per user: "orvanta.didOfferLoginItem" is written
// true before the login item is registered, so a registration that fails,
// or a login item the user later switches off, is never offered again. The
// user is not asked. Where that flag cannot be written to disk (the settings
// file cannot be written), the login item is left as it is, and the offer
// waits for a start that can store it.
//
//   runLaunchSequence(*updater.shared());
//   // log: "updater started: feed=… autoCheck=true", then on the first launch
//   //      "login item registered status=1", or where the flag cannot be written
//   //      "login item not offered: the offer could not be stored: settings
//   //      file … could not be written (…)"
//
// User-interface thread only.
#pragma once

namespace orvanta {

class UpdaterController;

// Starts `updater`, then offers the login item unless it was offered before.
void runLaunchSequence(UpdaterController& updater);

}  // namespace orvanta
