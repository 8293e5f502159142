// Switching the login item: whether Orvanta starts when the user logs in.
//
// The one place that talks to the login-item service. The launch sequence
// turns it on once, at the very first launch; the panel's switch turns it on
// and off. It keeps no state and no setting: whether the item is on is always
// read back from the service.
//
//   setLoginItemEnabled(true);
//   // log: "login item registered status=1"
//
// Every outcome is one log line, and nothing leaves the function: a refused
// change is logged as "login item error: <reason>" and the caller goes on.
// User-interface thread.
#pragma once

namespace orvanta {

// Registers (true) or unregisters (false) Orvanta with the installed
// LoginItemService, then logs the status the service reports.
void setLoginItemEnabled(bool enabled);

}  // namespace orvanta
