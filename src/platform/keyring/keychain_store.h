// The user's keyring, as the credential code sees it: generic-password items
// found by service and account.
//
// Orvanta keeps two secrets outside its own files (the session key and the
// sealed login password). This seam offers the handful of item operations the
// Keychain namespace (src/security) builds on, each answering with a status
// value rather than an exception, so that the namespace alone decides what a
// status means for its callers. The Linux backend keeps the items in the
// Secret Service (gnome-keyring, KWallet) through libsecret; tests use a fake
// with scripted statuses.
//
//   KeychainItemRef item{"org.orvanta.Orvanta", "sessionKey"};
//   KeychainStore& store = platformServices().keychain();
//   KeychainCopyResult read = store.copyMatching(item, true, "reason shown to the user");
//   if (read.status == KeychainStatus::itemNotFound) ...
//
// Every operation is synchronous and may run on any thread. A read with a
// presence reason of an item protected by user presence blocks its thread
// until the user has answered. Every item operation is a blocking call
// (runtime/scoped_blocking_call.h): on the user-interface thread it needs an allowance.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/core/secure_bytes.h"

namespace orvanta {

using OSStatus = std::int32_t;

// The status values an item operation answers with.
namespace KeychainStatus {
inline constexpr OSStatus success = 0;
inline constexpr OSStatus itemNotFound = -25300;
inline constexpr OSStatus duplicateItem = -25299;
inline constexpr OSStatus authFailed = -25293;  // authorisation or authentication failed
inline constexpr OSStatus userCanceled = -128;
// Others a backend may answer with; callers carry them along unchanged.
inline constexpr OSStatus notAvailable = -25291;           // no keyring service reachable
inline constexpr OSStatus interactionNotAllowed = -25308;  // the keyring is locked
inline constexpr OSStatus decode = -26275;                 // the keyring answered in a form not understood
inline constexpr OSStatus internalComponent = -2070;       // any other failure of the keyring
}  // namespace KeychainStatus

// How an item is guarded once it is stored. Both kinds stay on this machine
// and are only readable while the user's keyring is unlocked.
enum class ItemProtection {
    whenUnlockedThisDeviceOnly,  // readable without asking the user
    userPresence,                // readable only after the user confirmed who they are
};

// The user-presence protection, as made by KeychainStore::makeUserPresenceControl.
struct AccessControl {
    ItemProtection protection = ItemProtection::userPresence;
};

// Either the control, or why it could not be made (the description, when
// the backend has one).
struct AccessControlResult {
    std::optional<AccessControl> control;
    std::optional<std::string> errorDescription;
};

// The identity of one item.
struct KeychainItemRef {
    std::string service;
    std::string account;
};

struct KeychainCopyResult {
    OSStatus status = KeychainStatus::success;
    // The item's value bytes: present only for a successful read that asked for them.
    std::optional<SecureBytes> data;
};

class KeychainStore {
public:
    virtual ~KeychainStore() = default;

    // The four item operations are blocking calls: each is marked here, once
    // for every backend, and runs the backend's do… member.

    // Looks for one item. With `returnData`, the value bytes come back in the
    // result. With a `presenceReason`, an item protected by user presence is
    // released only after the user confirmed (the reason is shown to them).
    KeychainCopyResult copyMatching(const KeychainItemRef& item, bool returnData,
                                    const std::optional<std::string>& presenceReason);
    // Replaces the value bytes of an existing item, keeping its protection.
    OSStatus update(const KeychainItemRef& item, std::span<const std::uint8_t> value);
    // Adds a new item; duplicateItem when one with the same identity exists.
    OSStatus add(const KeychainItemRef& item, std::span<const std::uint8_t> value, ItemProtection protection);
    // Deletes the item. itemNotFound only when no such item exists; an item
    // that is there but cannot be deleted (a locked keyring) is a failure.
    OSStatus remove(const KeychainItemRef& item);
    // The backend's text for a status, or nothing when it has none.
    virtual std::optional<std::string> messageForStatus(OSStatus status) const = 0;
    virtual AccessControlResult makeUserPresenceControl() = 0;

protected:
    virtual KeychainCopyResult doCopyMatching(const KeychainItemRef& item, bool returnData,
                                              const std::optional<std::string>& presenceReason) = 0;
    virtual OSStatus doUpdate(const KeychainItemRef& item, std::span<const std::uint8_t> value) = 0;
    virtual OSStatus doAdd(const KeychainItemRef& item, std::span<const std::uint8_t> value,
                           ItemProtection protection) = 0;
    virtual OSStatus doRemove(const KeychainItemRef& item) = 0;
};

}  // namespace orvanta
