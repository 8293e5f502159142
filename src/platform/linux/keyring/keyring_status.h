// How the Secret Service's failures read as keyring status values, and the
// text shown for each status. Kept apart from the store so the mapping can be
// tested without a keyring.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "platform/keyring/keychain_store.h"

namespace orvanta::linux_keyring {

// The status for a GLib error from libsecret or D-Bus; success for no error.
OSStatus statusForError(const GError* error);
// The status when the keyring service itself could not be reached.
OSStatus statusForConnectionError(const GError* error);

// The text for a status, or nothing for a status this backend never answers.
std::optional<std::string> messageForStatus(OSStatus status);

}  // namespace orvanta::linux_keyring
