// The descriptions of session-key and sealing failures.
#include "security/secure_credential_error.h"

namespace orvanta {

// Each case returns a string literal, so the pointer stays valid after the error object is gone.
const char* SecureCredentialError::what() const noexcept {
    switch (kind_) {
    case Kind::emptyPassword: return "Password cannot be empty.";
    case Kind::sessionLocked:
        return "Session is locked. Authenticate before storing or using the password.";
    case Kind::encryptionFailed: return "Encryption failed.";
    case Kind::decryptionFailed: return "Decryption failed. The stored credential may be corrupted.";
    case Kind::sessionKeyUnavailable:
        return "The session key is missing, but encrypted data still exists that only it could read. Nothing has "
               "been deleted. Remove the stored password on the Password tab to clear both and start fresh.";
    }
    // Reached only when kind_ holds a value that none of the cases name, since the switch has no
    // default.
    return "Unknown credential error.";
}

}  // namespace orvanta
