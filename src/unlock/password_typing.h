// The typing half of the password injection, which runs on a background
// thread: load the stored password, check once more that the scan is still
// wanted, type it, and wipe the buffer whatever happened.
//
//   typePasswordTask({trust, keyboard}, [=] { return UnlockCoordinator::injectionStillValid(*holder, *monitor, generation); });
//
// Fails with the credential manager's or keyring's error when the password
// cannot be loaded, InjectionSkipped (injection_skipped.h) when the scan
// stopped being wanted before the first key, and KeystrokeError from the typing.
// Blocks its thread; never call it on the user-interface thread.
#pragma once

#include "platform/core/secure_bytes.h"
#include "unlock/keystroke_injector.h"

namespace orvanta {

// Loads the password and types it with typePasswordWiping.
KeystrokeInjector::TypingEnd typePasswordTask(const KeystrokeInjector::TypingSeams& seams,
                                              const KeystrokeInjector::StillValid& stillValid);

// Types `password` unless `stillValid` already answers no; every byte of
// `password` is zero when this returns or throws (its size is kept).
KeystrokeInjector::TypingEnd typePasswordWiping(SecureBytes& password, const KeystrokeInjector::TypingSeams& seams,
                                                const KeystrokeInjector::StillValid& stillValid);

}  // namespace orvanta
