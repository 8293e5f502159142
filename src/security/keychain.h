// The two keyring items Orvanta keeps: test, read, save, delete, and the
// user-presence protection.
//
// Items are generic passwords under the service "org.orvanta.Orvanta" (fixed
// in the program) and an account name: "sessionKey" holds the 32 bytes of the
// session key behind user presence, "encryptedPassword" the sealed login
// password, readable whenever the keyring is unlocked. An item keeps the
// protection it was added with; a later save replaces only its bytes.
//
//   Keychain::save(Keychain::sessionKeyAccount, key, Keychain::makeAccessControl());
//   SecureBytes key = Keychain::readData(Keychain::sessionKeyAccount, AuthenticationContext{reason});
//   if (Keychain::exists(Keychain::encryptedPasswordAccount)) ...
//
// Stateless and synchronous; any thread. Reaches the keyring through the
// installed KeychainStore. A read with a context blocks until the user has
// answered, so it belongs on a background thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/keyring/keychain_store.h"
#include "platform/core/secure_bytes.h"
#include "security/keychain_error.h"

namespace orvanta {

// What a read that may ask the user carries: the reason shown to them.
struct AuthenticationContext {
    std::string localizedReason;
};

namespace Keychain {

// The bundle identifier of this build.
extern const char* const service;
inline constexpr const char* sessionKeyAccount = "sessionKey";
inline constexpr const char* encryptedPasswordAccount = "encryptedPassword";

// True unless the keyring says the item does not exist; a failing query
// counts as a present item. Never fails.
bool exists(const std::string& account);
// exists(encryptedPasswordAccount), asked on the calling thread, the
// user-interface thread included: the trigger and the session controller
// report at once whether a password is stored.
bool passwordIsStored();

// The item's value bytes. Fails with KeychainError: itemNotFound,
// authenticationFailed (the user cancelled or failed), unexpectedData, osStatus.
SecureBytes readData(const std::string& account, const std::optional<AuthenticationContext>& context = std::nullopt);

// Replaces the item's bytes, or adds the item: with the access control behind
// user presence, otherwise readable while the keyring is unlocked. Fails with
// KeychainError (osStatus); a failure leaves the keyring as it was.
void save(const std::string& account, std::span<const std::uint8_t> value,
          const std::optional<AccessControl>& accessControl = std::nullopt);

// Removes the item; a missing item is not a failure. Fails with KeychainError (osStatus).
void deleteItem(const std::string& account);

// The user-presence protection. Fails with KeychainError (accessControlFailed).
AccessControl makeAccessControl();

}  // namespace Keychain

}  // namespace orvanta
