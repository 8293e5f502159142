// The in-memory session key, sealing under it, and opening the session.
#include "security/secure_credential_manager.h"

#include <mutex>
#include <utility>

#include "platform/core/crypto.h"
#include "platform/core/file_system.h"
#include "platform/core/platform_services.h"
#include "runtime/notification_hub.h"
#include "security/face_file_location.h"
#include "security/keychain.h"

namespace orvanta::SecureCredentialManager {

namespace {

struct Session {
    std::mutex lock;
    std::optional<SecureBytes> sessionKey;
};

Session& session() {
    static Session instance;
    return instance;
}

// A copy of the key, taken under the lock; the caller works on the copy.
std::optional<SecureBytes> copyKey() {
    Session& s = session();
    std::lock_guard guard(s.lock);
    return s.sessionKey;
}

Crypto& crypto() { return platformServices().crypto(); }

}  // namespace

bool isUnlocked() {
    Session& s = session();
    std::lock_guard guard(s.lock);
    return s.sessionKey.has_value();
}

Bytes encrypt(std::span<const std::uint8_t> plaintext) {
    const std::optional<SecureBytes> key = copyKey();
    if (!key) throw SecureCredentialError(SecureCredentialError::Kind::sessionLocked);
    try {
        return crypto().seal(plaintext, *key);
    } catch (const CryptoError&) {
        throw SecureCredentialError(SecureCredentialError::Kind::encryptionFailed);
    }
}

SecureBytes decrypt(std::span<const std::uint8_t> blob) {
    const std::optional<SecureBytes> key = copyKey();
    if (!key) throw SecureCredentialError(SecureCredentialError::Kind::sessionLocked);
    if (blob.size() < Crypto::sealedOverhead) throw SecureCredentialError(SecureCredentialError::Kind::decryptionFailed);
    try {
        return crypto().open(blob, *key);
    } catch (const CryptoError&) {
        throw SecureCredentialError(SecureCredentialError::Kind::decryptionFailed);
    }
}

void resetForTesting() {
    Session& s = session();
    std::lock_guard guard(s.lock);
    s.sessionKey.reset();  // SecureBytes wipes the key as it goes
}

void setSessionKey(std::optional<SecureBytes> key) {
    bool wasOpen = false;
    bool isOpen = false;
    {
        Session& s = session();
        std::lock_guard guard(s.lock);
        wasOpen = s.sessionKey.has_value();
        isOpen = key.has_value();
        s.sessionKey = std::move(key);
    }
    if (wasOpen != isOpen) notificationHub().post(sessionDidChange);
}

bool hasEncryptedData() {
    if (Keychain::exists(Keychain::encryptedPasswordAccount)) return true;
    const std::optional<std::filesystem::path> faceFile = FaceFileLocation::fileURL();
    return faceFile && platformServices().fileSystem().exists(*faceFile);
}

void unlockSession(const std::string& reason) {
    if (isUnlocked()) return;

    if (!Keychain::exists(Keychain::sessionKeyAccount)) {
        // Sealed data without its key: a new key could never open it, and
        // making one would hide that. Leave everything as it is.
        if (hasEncryptedData()) throw SecureCredentialError(SecureCredentialError::Kind::sessionKeyUnavailable);
        SecureBytes fresh(Crypto::keySize);
        try {
            crypto().randomBytes(fresh);
        } catch (const CryptoError&) {
            throw SecureCredentialError(SecureCredentialError::Kind::encryptionFailed);
        }
        const AccessControl accessControl = Keychain::makeAccessControl();
        Keychain::save(Keychain::sessionKeyAccount, fresh, accessControl);
    }

    // Even a key made just now is read back through the user's confirmation,
    // so the key in memory is always the one the keyring holds.
    SecureBytes key = Keychain::readData(Keychain::sessionKeyAccount, AuthenticationContext{reason});
    if (key.size() != Crypto::keySize) throw KeychainError::unexpectedData();
    setSessionKey(std::move(key));
}

SecureBytes loadPassword() {
    if (!isUnlocked()) throw SecureCredentialError(SecureCredentialError::Kind::sessionLocked);
    const SecureBytes blob = Keychain::readData(Keychain::encryptedPasswordAccount);
    return decrypt(blob);
}

}  // namespace orvanta::SecureCredentialManager
