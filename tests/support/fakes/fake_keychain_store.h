// An in-memory KeychainStore with scripted statuses and a call record.
//
// Items behave like the real keyring's: update needs an existing item and
// keeps its protection, add refuses a duplicate, remove of a missing item
// answers itemNotFound. A test can script the next statuses of an operation
// (returned without touching the items), give statuses a message, make the
// access control fail, and run code just before an add (to stage a race).
// Reads with a reason of a user-presence item ask the given authenticator.
// Every item operation is a blocking call, marked at the seam as for the real keyring.
//
//   FakeKeychainStore keychain(&presence);
//   keychain.script(FakeKeychainStore::Op::copy, {-25308});   // exists() sees "interaction not allowed"
//   keychain.setMessage(-25308, "The keyring is locked.");
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/keyring/keychain_store.h"
#include "platform/keyring/presence_authenticator.h"

namespace orvanta::testing {

class FakeKeychainStore final : public KeychainStore {
public:
    enum class Op { copy, update, add, remove };

    struct Call {
        Op op;
        std::string account;
        bool returnData = false;
        std::optional<std::string> presenceReason;
        std::optional<ItemProtection> protection;
    };

    struct Item {
        SecureBytes value;
        ItemProtection protection;
    };

    explicit FakeKeychainStore(PresenceAuthenticator* presence = nullptr) : presence_(presence) {}

    std::optional<std::string> messageForStatus(OSStatus status) const override;
    AccessControlResult makeUserPresenceControl() override;

    // The next calls of `op` answer these statuses, in order, without changing anything.
    void script(Op op, std::vector<OSStatus> statuses);
    void setMessage(OSStatus status, std::string message);
    // Makes makeUserPresenceControl fail with this description (nothing: no description).
    void failAccessControl(std::optional<std::string> description);
    // Runs `hook` once, right before the next add looks at the items.
    void beforeNextAdd(std::function<void()> hook);

    // Direct access to the items (service defaults to the bundle id).
    void put(const std::string& account, SecureBytes value, ItemProtection protection);
    std::optional<Item> item(const std::string& account) const;
    std::size_t itemCount() const;
    std::vector<Call> calls() const;
    void clearCalls();

    // The bundle identifier of this build, the service Keychain uses.
    static const char* const defaultService;

private:
    KeychainCopyResult doCopyMatching(const KeychainItemRef& item, bool returnData,
                                      const std::optional<std::string>& presenceReason) override;
    OSStatus doUpdate(const KeychainItemRef& item, std::span<const std::uint8_t> value) override;
    OSStatus doAdd(const KeychainItemRef& item, std::span<const std::uint8_t> value,
                   ItemProtection protection) override;
    OSStatus doRemove(const KeychainItemRef& item) override;

    using Key = std::pair<std::string, std::string>;
    std::optional<OSStatus> scripted(Op op);

    mutable std::mutex mutex_;
    PresenceAuthenticator* presence_;
    std::map<Key, Item> items_;
    std::map<Op, std::deque<OSStatus>> scripts_;
    std::map<OSStatus, std::string> messages_;
    bool accessControlFails_ = false;
    std::optional<std::string> accessControlError_;
    std::function<void()> beforeAdd_;
    std::vector<Call> calls_;
};

}  // namespace orvanta::testing
