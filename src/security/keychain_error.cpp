// The descriptions of keyring failures.
#include "security/keychain_error.h"

namespace orvanta {

KeychainError KeychainError::accessControlFailed(std::string cause) {
    // Every kind other than osStatus carries status 0.
    return KeychainError(Kind::accessControlFailed, 0, "Couldn't create keyring access control: " + cause);
}

KeychainError KeychainError::osStatus(OSStatus status, const std::optional<std::string>& systemMessage) {
    // With no keyring text, the number stands in: status 42 gives "Keyring error: OSStatus 42".
    const std::string message = systemMessage ? *systemMessage : "OSStatus " + std::to_string(status);
    return KeychainError(Kind::osStatus, status, "Keyring error: " + message);
}

KeychainError KeychainError::itemNotFound() {
    return KeychainError(Kind::itemNotFound, 0, "Keyring item not found.");
}

KeychainError KeychainError::unexpectedData() {
    return KeychainError(Kind::unexpectedData, 0, "Keyring item had an unexpected format.");
}

KeychainError KeychainError::authenticationFailed() {
    return KeychainError(Kind::authenticationFailed, 0, "Authentication was cancelled or failed.");
}

}  // namespace orvanta
