// The in-memory keyring of the tests.
#include "support/fakes/fake_keychain_store.h"

#include "build_facts.h"

namespace orvanta::testing {

// put and item work under this service only. Items under other services are reachable only through
// the seam calls.
const char* const FakeKeychainStore::defaultService = BuildFacts::bundleIdentifier;

// Each operation has its own first-in, first-out queue of statuses. operator[] creates an empty
// queue on first use. The caller must hold mutex_.
std::optional<OSStatus> FakeKeychainStore::scripted(Op op) {
    auto& queue = scripts_[op];
    if (queue.empty()) return std::nullopt;
    const OSStatus status = queue.front();
    queue.pop_front();
    return status;
}

// The call is recorded before anything else, and a scripted status overrides even an existing
// item. Without returnData there is no presence check. For a protected item, the lock is released
// around confirmUser and the item is looked up again afterwards. That way an item removed during
// the prompt answers itemNotFound.
KeychainCopyResult FakeKeychainStore::doCopyMatching(const KeychainItemRef& item, bool returnData,
                                                     const std::optional<std::string>& presenceReason) {
    ItemProtection protection;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{Op::copy, item.account, returnData, presenceReason, std::nullopt});
        if (auto status = scripted(Op::copy)) return {*status, std::nullopt};
        auto found = items_.find({item.service, item.account});
        if (found == items_.end()) return {KeychainStatus::itemNotFound, std::nullopt};
        if (!returnData) return {KeychainStatus::success, std::nullopt};
        protection = found->second.protection;
    }
    // The authenticator blocks; it is asked without the lock held.
    if (protection == ItemProtection::userPresence) {
        // When no authenticator is set, the answer counts as failed. Any outcome other than
        // confirmed is returned as its numeric status.
        const PresenceOutcome outcome = presence_ != nullptr ? presence_->confirmUser(presenceReason.value_or(""))
                                                             : PresenceOutcome::failed;
        if (outcome != PresenceOutcome::confirmed) return {static_cast<OSStatus>(outcome), std::nullopt};
    }
    std::lock_guard lock(mutex_);
    auto found = items_.find({item.service, item.account});
    if (found == items_.end()) return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, found->second.value};
}

OSStatus FakeKeychainStore::doUpdate(const KeychainItemRef& item, std::span<const std::uint8_t> value) {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{Op::update, item.account, false, std::nullopt, std::nullopt});
    if (auto status = scripted(Op::update)) return *status;
    auto found = items_.find({item.service, item.account});
    if (found == items_.end()) return KeychainStatus::itemNotFound;
    found->second.value = SecureBytes(value.begin(), value.end());
    return KeychainStatus::success;
}

// std::exchange takes the hook out of the store, so it runs for one add only. It runs without the
// lock, so it can call put on this store, for example to make this add meet a duplicate. Scripted
// statuses are checked only after the hook.
OSStatus FakeKeychainStore::doAdd(const KeychainItemRef& item, std::span<const std::uint8_t> value,
                                  ItemProtection protection) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{Op::add, item.account, false, std::nullopt, protection});
        hook = std::exchange(beforeAdd_, nullptr);
    }
    if (hook) hook();
    std::lock_guard lock(mutex_);
    if (auto status = scripted(Op::add)) return *status;
    // An existing item is never overwritten here. The add answers duplicateItem instead.
    if (items_.count({item.service, item.account}) != 0) return KeychainStatus::duplicateItem;
    items_.emplace(Key{item.service, item.account}, Item{SecureBytes(value.begin(), value.end()), protection});
    return KeychainStatus::success;
}

OSStatus FakeKeychainStore::doRemove(const KeychainItemRef& item) {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{Op::remove, item.account, false, std::nullopt, std::nullopt});
    if (auto status = scripted(Op::remove)) return *status;
    return items_.erase({item.service, item.account}) != 0 ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

std::optional<std::string> FakeKeychainStore::messageForStatus(OSStatus status) const {
    std::lock_guard lock(mutex_);
    auto found = messages_.find(status);
    if (found == messages_.end()) return std::nullopt;
    return found->second;
}

// Once failAccessControl has been called, every later call fails with the stored description.
AccessControlResult FakeKeychainStore::makeUserPresenceControl() {
    std::lock_guard lock(mutex_);
    if (accessControlFails_) return {std::nullopt, accessControlError_};
    return {AccessControl{ItemProtection::userPresence}, std::nullopt};
}

// The statuses are appended to the queue for that operation. For example, script(Op::copy, {a, b})
// makes the next two copies answer a and then b. The third copy looks at the real items.
void FakeKeychainStore::script(Op op, std::vector<OSStatus> statuses) {
    std::lock_guard lock(mutex_);
    for (OSStatus status : statuses) scripts_[op].push_back(status);
}

void FakeKeychainStore::setMessage(OSStatus status, std::string message) {
    std::lock_guard lock(mutex_);
    messages_[status] = std::move(message);
}

void FakeKeychainStore::failAccessControl(std::optional<std::string> description) {
    std::lock_guard lock(mutex_);
    accessControlFails_ = true;
    accessControlError_ = std::move(description);
}

void FakeKeychainStore::beforeNextAdd(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    beforeAdd_ = std::move(hook);
}

// put overwrites any item for the account and is not recorded in calls.
void FakeKeychainStore::put(const std::string& account, SecureBytes value, ItemProtection protection) {
    std::lock_guard lock(mutex_);
    items_[{defaultService, account}] = Item{std::move(value), protection};
}

std::optional<FakeKeychainStore::Item> FakeKeychainStore::item(const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find({defaultService, account});
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

std::size_t FakeKeychainStore::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::vector<FakeKeychainStore::Call> FakeKeychainStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Only the call log is cleared. Items, scripts and messages stay.
void FakeKeychainStore::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace orvanta::testing
