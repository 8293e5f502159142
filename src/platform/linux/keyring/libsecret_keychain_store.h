// The keyring items on Linux: the Secret Service (gnome-keyring, KWallet)
// through libsecret.
//
// Every item carries one schema with the attributes `service` and `account`
// that identify it, and a third, `protection`, that records how it was
// added, so that a later update (which replaces only the secret) keeps it.
// The Secret Service has no per-item access control of its own: any program
// of the user can read an unlocked collection. So this backend enforces the
// user-presence protection on its own reads: before it releases the value of
// such an item to a read that gives a reason, it asks the
// PresenceAuthenticator, and it answers userCanceled or authFailed when the
// user does not confirm. A locked keyring is never unlocked behind the
// user's back: only a read with a reason may bring up the keyring's own
// unlock prompt; updates and removals of a locked item answer
// interactionNotAllowed.
//
//   PamPresenceAuthenticator presence(...);
//   LibsecretKeychainStore keychain(presence);
//   services.setKeychain(keychain);
//
// Any thread; each call makes its own synchronous D-Bus round trips.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/keyring/keychain_store.h"
#include "platform/keyring/presence_authenticator.h"

namespace orvanta {

class LibsecretKeychainStore final : public KeychainStore {
public:
    explicit LibsecretKeychainStore(PresenceAuthenticator& presence);

    std::optional<std::string> messageForStatus(OSStatus status) const override;
    AccessControlResult makeUserPresenceControl() override;

    // The schema's name and the value of the `protection` attribute, for
    // tools and tests that look at the keyring from outside.
    // The schema is "<bundle identifier>.Item".
    static const char* schemaName();
    static const char* protectionAttribute(ItemProtection protection);

private:
    KeychainCopyResult doCopyMatching(const KeychainItemRef& item, bool returnData,
                                      const std::optional<std::string>& presenceReason) override;
    OSStatus doUpdate(const KeychainItemRef& item, std::span<const std::uint8_t> value) override;
    OSStatus doAdd(const KeychainItemRef& item, std::span<const std::uint8_t> value,
                   ItemProtection protection) override;
    OSStatus doRemove(const KeychainItemRef& item) override;

    PresenceAuthenticator& presence_;
};

}  // namespace orvanta
