// The keyring's item operations, each marked as a blocking call before it
// reaches the backend.
#include "platform/keyring/keychain_store.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

KeychainCopyResult KeychainStore::copyMatching(const KeychainItemRef& item, bool returnData,
                                               const std::optional<std::string>& presenceReason) {
    // The marker lives until doCopyMatching has returned, so the whole read, including any wait
    // for the user's presence answer, counts as one blocking call.
    ScopedBlockingCall blocking("KeychainStore::copyMatching");
    return doCopyMatching(item, returnData, presenceReason);
}

OSStatus KeychainStore::update(const KeychainItemRef& item, std::span<const std::uint8_t> value) {
    // Update, add and remove follow the same shape: mark, then hand the arguments unchanged to the
    // backend and pass its status back as it came.
    ScopedBlockingCall blocking("KeychainStore::update");
    return doUpdate(item, value);
}

OSStatus KeychainStore::add(const KeychainItemRef& item, std::span<const std::uint8_t> value,
                            ItemProtection protection) {
    ScopedBlockingCall blocking("KeychainStore::add");
    return doAdd(item, value, protection);
}

OSStatus KeychainStore::remove(const KeychainItemRef& item) {
    ScopedBlockingCall blocking("KeychainStore::remove");
    return doRemove(item);
}

}  // namespace orvanta
