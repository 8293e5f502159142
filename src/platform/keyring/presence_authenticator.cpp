// The presence confirmation, marked as a blocking call before it reaches the backend.
#include "platform/keyring/presence_authenticator.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

PresenceOutcome PresenceAuthenticator::confirmUser(const std::string& reason) {
    ScopedBlockingCall blocking("PresenceAuthenticator::confirmUser");
    return doConfirmUser(reason);
}

}  // namespace orvanta
