// Whether Orvanta may post keyboard events into the session.
//
// Typing the password into the lock screen needs a keyboard backend that the
// process is allowed to open. `isTrusted` answers without bothering the user
// and may be called from any thread (the session controller polls it once a
// second while it is false); `requestTrust` may show or print how to grant
// the permission and then answers like `isTrusted`.
//
//   AccessibilityTrust& trust = platformServices().accessibility();   // or the one an object was given
//   if (!trust.isTrusted()) trust.requestTrust();
#pragma once

namespace orvanta {

class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isTrusted() const = 0;
    virtual bool requestTrust() = 0;
};

}  // namespace orvanta
