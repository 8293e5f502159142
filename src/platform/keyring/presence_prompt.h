// How the presence check asks the user a question: the callbacks a backend
// calls when its authentication stack wants an answer or has something to say.
//
// A PAM module asks for the account password ("Password: ") or tells the user
// what it waits for ("Place your finger on the reader"). The backend runs on a
// background thread and hands each question to a PresencePrompt, which shows
// it with the reason Orvanta asks and blocks until the user has answered or
// cancelled; the user interface provides one (a dialog on the user-interface
// thread), tests provide scripted ones.
//
//   PresencePrompt prompt = [&](const PresencePromptRequest& request) -> std::optional<SecureBytes> {
//       return dialog.ask(request);          // nothing when the user cancelled
//   };
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/secure_bytes.h"

namespace orvanta {

struct PresencePromptRequest {
    std::string reason;   // why Orvanta asks, as given to confirmUser
    std::string message;  // the module's own question, such as "Password: "
    bool echo = false;    // whether the answer may be shown while typed
};

// Answers a question, or nothing when the user cancelled. Blocks until answered.
using PresencePrompt = std::function<std::optional<SecureBytes>(const PresencePromptRequest& request)>;
// Shows a module's information (`isError` for its error messages); must not block for long.
using PresenceMessage = std::function<void(const std::string& text, bool isError)>;

}  // namespace orvanta
