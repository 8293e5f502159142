// Confirming the user through PAM, the way a screen locker or sudo does.
//
// Each confirmation runs one PAM transaction for the service "orvanta"
// (/etc/pam.d/orvanta, installed by scripts/install-pam: the system's
// common-auth and common-account stacks) for the user running Orvanta. The
// modules of that stack talk to the user through a conversation: questions
// (normally the account password) go to the prompt callback, which shows the
// reason and blocks until the user answers or cancels; everything a module
// only tells the user ("Place your finger on the reader") goes to the message
// callback. The caller's thread waits for the whole transaction. A callback
// that throws, or an answer that holds a NUL byte (PAM would read only the
// part before it), ends the conversation: the user is not confirmed.
//
//   PamPresenceAuthenticator presence({}, askInDialog, showMessage);
//   PresenceOutcome outcome = presence.confirmUser("Orvanta wants to use ...");  // on a background thread
#pragma once

#include <optional>
#include <string>

#include "platform/keyring/presence_authenticator.h"
#include "platform/keyring/presence_prompt.h"

namespace orvanta {

struct PamPresenceConfig {
    std::string service = "orvanta";
    // Where the service's file is looked up instead of /etc/pam.d (tests).
    std::optional<std::string> configDirectory;
    // Whom to confirm instead of the user running the process (tests).
    std::optional<std::string> user;
};

class PamPresenceAuthenticator final : public PresenceAuthenticator {
public:
    PamPresenceAuthenticator(PamPresenceConfig config, PresencePrompt prompt, PresenceMessage message);

private:
    PresenceOutcome doConfirmUser(const std::string& reason) override;

    PamPresenceConfig config_;
    PresencePrompt prompt_;
    PresenceMessage message_;
};

}  // namespace orvanta
