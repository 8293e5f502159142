// The presence check's questions, answered in a dialog on the user-interface thread.
//
// The PAM conversation runs on a background thread and must block until the
// user has answered; widgets live on the user-interface thread. The prompt
// posts a PresencePasswordDialog to the main executor and makes the asking
// thread wait for its answer: the typed password as wiped bytes, or nothing
// when the user cancelled, closed the dialog, the dialog could not be shown
// before the executor went away, or the background runner shut down (the
// application is ending) before the user answered.
//
//   PamPresenceAuthenticator presence({}, presenceDialogPrompt(), showMessage);
//   // on a background thread:
//   presence.confirmUser(SessionController::unlockReason);   // the dialog opens; this thread waits
//
// Never ask from the user-interface thread: it would wait for itself
// (a blocking call, runtime/scoped_blocking_call.h).
#pragma once

#include <optional>

#include "platform/core/secure_bytes.h"
#include "platform/keyring/presence_prompt.h"

namespace orvanta {

// Shows `request` in a dialog on the user-interface thread and waits for the
// answer. Any thread but the user-interface thread.
std::optional<SecureBytes> askInPresenceDialog(const PresencePromptRequest& request);

// askInPresenceDialog as the prompt of a presence backend.
PresencePrompt presenceDialogPrompt();

}  // namespace orvanta
