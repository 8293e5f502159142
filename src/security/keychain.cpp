// Keyring item operations on the installed KeychainStore.
#include "security/keychain.h"

#include "build_facts.h"
#include "platform/core/platform_services.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta::Keychain {

// Every item this file touches uses this one service, the build's bundle identifier.
const char* const service = BuildFacts::bundleIdentifier;

namespace {

KeychainStore& store() { return platformServices().keychain(); }

KeychainItemRef identity(const std::string& account) { return KeychainItemRef{service, account}; }

// Pairs the status with the store's text for it, when the store has one.
KeychainError statusError(OSStatus status) { return KeychainError::osStatus(status, store().messageForStatus(status)); }

}  // namespace

bool exists(const std::string& account) {
    // Asks for no data and passes no reason. Every status except itemNotFound, an error included,
    // makes `exists` true.
    const KeychainCopyResult result = store().copyMatching(identity(account), false, std::nullopt);
    return result.status != KeychainStatus::itemNotFound;
}

bool passwordIsStored() {
    // The allowance lets this keyring query run on the user-interface thread without tripping the
    // blocking-call check.
    ScopedAllowBlocking allow("whether a password is stored is reported at once");
    return exists(encryptedPasswordAccount);
}

SecureBytes readData(const std::string& account, const std::optional<AuthenticationContext>& context) {
    std::optional<std::string> reason;
    // A reason is passed only with a context; without one the store is asked with none.
    if (context) reason = context->localizedReason;
    KeychainCopyResult result = store().copyMatching(identity(account), true, reason);
    switch (result.status) {
    case KeychainStatus::success:
        // A success that carries no bytes is reported as unexpectedData.
        if (!result.data) throw KeychainError::unexpectedData();
        return std::move(*result.data);
    case KeychainStatus::itemNotFound: throw KeychainError::itemNotFound();
    case KeychainStatus::authFailed:
    // A failed authentication and a cancellation both become authenticationFailed.
    case KeychainStatus::userCanceled: throw KeychainError::authenticationFailed();
    default: throw statusError(result.status);
    }
}

void save(const std::string& account, std::span<const std::uint8_t> value,
          const std::optional<AccessControl>& accessControl) {
    const KeychainItemRef item = identity(account);
    // Updating first keeps an existing item's protection and replaces only its bytes. Only
    // itemNotFound goes on to an add; any other failure throws.
    const OSStatus updated = store().update(item, value);
    if (updated == KeychainStatus::success) return;
    if (updated != KeychainStatus::itemNotFound) throw statusError(updated);

    const ItemProtection protection =
        accessControl ? accessControl->protection : ItemProtection::whenUnlockedThisDeviceOnly;
    const OSStatus added = store().add(item, value, protection);
    if (added == KeychainStatus::success) return;
    if (added != KeychainStatus::duplicateItem) throw statusError(added);

    // Someone added the item between our update and our add: update it after all.
    const OSStatus retried = store().update(item, value);
    // The retry happens once; a second failure throws.
    if (retried != KeychainStatus::success) throw statusError(retried);
}

void deleteItem(const std::string& account) {
    const OSStatus status = store().remove(identity(account));
    // A missing item counts as removed.
    if (status == KeychainStatus::success || status == KeychainStatus::itemNotFound) return;
    throw statusError(status);
}

AccessControl makeAccessControl() {
    AccessControlResult result = store().makeUserPresenceControl();
    if (result.control) return *result.control;
    // When the store gives no description, the cause reads "unknown".
    throw KeychainError::accessControlFailed(result.errorDescription.value_or("unknown"));
}

}  // namespace orvanta::Keychain
