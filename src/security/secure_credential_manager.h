// The session key: the one 256-bit key that seals the stored password and the
// enrolled faces, and the session it opens.
//
// The key lives in the keyring item "sessionKey" behind user presence. The
// session is open while a copy of it is held in memory: from the user's
// confirmation until the session is locked from the panel, all data is
// deleted, or the process ends. Every change between closed and open is
// announced with the notification "SecureCredentialManager.sessionDidChange",
// posted synchronously on the thread that made the change.
//
// Sealed blobs have no header: nonce (12 bytes) ‖ ciphertext ‖ tag (16 bytes),
// AES-256-GCM, no associated data.
//
//   SecureCredentialManager::unlockSession(reason);      // on a background thread: it asks the user
//   Bytes blob = SecureCredentialManager::encrypt(bytesOf("secret"));
//   SecureBytes plain = SecureCredentialManager::decrypt(blob);
//   SecureCredentialManager::setSessionKey(std::nullopt); // lock
//
// Any thread. The key is guarded by one lock that is never held across a call
// into the keyring, the cipher or the notification's observers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/core/secure_bytes.h"
#include "security/secure_credential_error.h"

namespace orvanta::SecureCredentialManager {

inline constexpr const char* sessionDidChange = "SecureCredentialManager.sessionDidChange";

// True while a session key is held in memory.
bool isUnlocked();

// Seals `plaintext` under the session key with a fresh nonce. Fails with
// SecureCredentialError (sessionLocked, encryptionFailed).
Bytes encrypt(std::span<const std::uint8_t> plaintext);

// Opens a sealed blob. Fails with SecureCredentialError (sessionLocked,
// decryptionFailed for a short, damaged or foreign blob).
SecureBytes decrypt(std::span<const std::uint8_t> blob);

// Holds `key` (nothing closes the session); posts sessionDidChange when the
// session changed between closed and open. Never fails.
void setSessionKey(std::optional<SecureBytes> key);

// True when the sealed password item or the face file exists.
bool hasEncryptedData();

// Opens the session: reads the key item, which asks the user with `reason`
// and blocks until they answered; on first use makes the key and adds the
// item first. Returns at once when the session is open. Fails with
// SecureCredentialError (sessionKeyUnavailable: the key item is gone while
// sealed data remains) or KeychainError.
void unlockSession(const std::string& reason);

// The stored password's UTF-8 bytes. Fails with SecureCredentialError
// (sessionLocked, decryptionFailed) or KeychainError (itemNotFound when none is stored).
SecureBytes loadPassword();

// Drops a held key (wiping it) without announcing the change: the session is
// closed afterwards. Tests only, between tests.
void resetForTesting();

}  // namespace orvanta::SecureCredentialManager
