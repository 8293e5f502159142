// Loading, typing and wiping the password on the typing thread.
#include "unlock/password_typing.h"

#include "security/secure_credential_manager.h"
#include "unlock/injection_skipped.h"

namespace orvanta {

namespace {

// Zeroes the buffer when the typing step is left, by return or by throw.
class WipeOnExit {
public:
    explicit WipeOnExit(SecureBytes& bytes) : bytes_(bytes) {}
    ~WipeOnExit() { secureZero(bytes_.data(), bytes_.size()); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    SecureBytes& bytes_;
};

}  // namespace

KeystrokeInjector::TypingEnd typePasswordTask(const KeystrokeInjector::TypingSeams& seams,
                                              const KeystrokeInjector::StillValid& stillValid) {
    SecureBytes password = SecureCredentialManager::loadPassword();
    return typePasswordWiping(password, seams, stillValid);
}

KeystrokeInjector::TypingEnd typePasswordWiping(SecureBytes& password, const KeystrokeInjector::TypingSeams& seams,
                                                const KeystrokeInjector::StillValid& stillValid) {
    const WipeOnExit wipe(password);
    if (!stillValid()) throw InjectionSkipped::invalidatedBeforeTyping;
    return KeystrokeInjector::typePassword(password, seams, stillValid);
}

}  // namespace orvanta
