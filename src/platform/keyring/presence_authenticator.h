// Confirming that the user in front of the machine is the account's owner.
//
// Before the session key leaves the keyring, the user confirms with their
// account password (or whatever the system's authentication stack offers,
// such as a fingerprint reader). The call blocks the calling thread until the
// user has answered, so it is only ever made from a background thread (it is a
// blocking call, runtime/scoped_blocking_call.h). The
// Linux backend runs a PAM conversation with the service "orvanta"; tests use
// a fake with scripted answers.
//
//   PresenceAuthenticator& presence = ...;         // handed to the keyring backend's constructor
//   if (presence.confirmUser("Orvanta wants to use your stored password") == PresenceOutcome::confirmed) ...
#pragma once

#include <cstdint>
#include <string>

namespace orvanta {

// The answer, valued as the keyring status it stands for.
enum class PresenceOutcome : std::int32_t {
    confirmed = 0,
    cancelled = -128,  // the user dismissed the request
    failed = -25293,   // the user could not be confirmed
};

class PresenceAuthenticator {
public:
    virtual ~PresenceAuthenticator() = default;

    // Asks the user to confirm, showing `reason`; blocks until answered. Any thread
    // but the user-interface thread. Marked as a blocking call here, for every backend.
    PresenceOutcome confirmUser(const std::string& reason);

protected:
    virtual PresenceOutcome doConfirmUser(const std::string& reason) = 0;
};

}  // namespace orvanta
