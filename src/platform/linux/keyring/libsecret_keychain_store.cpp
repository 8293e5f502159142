// Keyring items in the Secret Service, through libsecret.
#include "platform/linux/keyring/libsecret_keychain_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstring>
#include <memory>

#include "build_facts.h"
#include "platform/linux/keyring/keyring_status.h"

namespace orvanta {

namespace {

constexpr const char* serviceKey = "service";
constexpr const char* accountKey = "account";
constexpr const char* protectionKey = "protection";

const SecretSchema& itemSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s;
        std::memset(&s, 0, sizeof s);
        s.name = LibsecretKeychainStore::schemaName();
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {serviceKey, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {accountKey, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {protectionKey, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashTableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ItemListFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// The attributes that identify an item (the table borrows the strings).
HashTablePtr identityAttributes(const KeychainItemRef& item) {
    HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>(serviceKey), const_cast<char*>(item.service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>(accountKey), const_cast<char*>(item.account.c_str()));
    return table;
}

struct Connection {
    ServicePtr service;
    OSStatus status = KeychainStatus::success;
};

Connection connect() {
    GError* raw = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    ErrorPtr error(raw);
    if (!service) return {nullptr, linux_keyring::statusForConnectionError(error.get())};
    return {std::move(service), KeychainStatus::success};
}

struct Search {
    ItemListPtr items;
    OSStatus status = KeychainStatus::success;
    SecretItem* first() const { return items ? static_cast<SecretItem*>(items->data) : nullptr; }
};

// The items with the identity (the first one only, unless `all`), locked or
// not; nothing is unlocked or loaded.
Search findItems(SecretService* service, const KeychainItemRef& item, bool all) {
    HashTablePtr attributes = identityAttributes(item);
    GError* raw = nullptr;
    ItemListPtr items(secret_service_search_sync(service, &itemSchema(), attributes.get(),
                                                 all ? SECRET_SEARCH_ALL : SECRET_SEARCH_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return {nullptr, linux_keyring::statusForError(error.get())};
    if (!items) return {nullptr, KeychainStatus::itemNotFound};
    return {std::move(items), KeychainStatus::success};
}

Search findItem(SecretService* service, const KeychainItemRef& item) { return findItems(service, item, false); }

std::optional<ItemProtection> protectionOf(SecretItem* item) {
    HashTablePtr attributes(secret_item_get_attributes(item));
    if (!attributes) return std::nullopt;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes.get(), protectionKey));
    if (value == nullptr) return std::nullopt;
    if (std::strcmp(value, LibsecretKeychainStore::protectionAttribute(ItemProtection::userPresence)) == 0) {
        return ItemProtection::userPresence;
    }
    if (std::strcmp(value, LibsecretKeychainStore::protectionAttribute(ItemProtection::whenUnlockedThisDeviceOnly)) ==
        0) {
        return ItemProtection::whenUnlockedThisDeviceOnly;
    }
    return std::nullopt;
}

// Unlocks the item's collection through the keyring's own prompt.
bool unlockItem(SecretService* service, SecretItem* item) {
    GList one{item, nullptr, nullptr};
    GList* unlocked = nullptr;
    GError* raw = nullptr;
    secret_service_unlock_sync(service, &one, nullptr, &unlocked, &raw);
    ErrorPtr error(raw);
    const bool ok = unlocked != nullptr;
    g_list_free_full(unlocked, g_object_unref);
    return ok && !secret_item_get_locked(item);
}

ValuePtr secretValue(std::span<const std::uint8_t> value) {
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar*>(value.data()),
                                     static_cast<gssize>(value.size()), "application/octet-stream"));
}

}  // namespace

LibsecretKeychainStore::LibsecretKeychainStore(PresenceAuthenticator& presence) : presence_(presence) {}

const char* LibsecretKeychainStore::schemaName() {
    static const std::string name = std::string(BuildFacts::bundleIdentifier) + ".Item";
    return name.c_str();
}

const char* LibsecretKeychainStore::protectionAttribute(ItemProtection protection) {
    switch (protection) {
    case ItemProtection::userPresence: return "userPresence";
    case ItemProtection::whenUnlockedThisDeviceOnly: return "whenUnlockedThisDeviceOnly";
    }
    return "whenUnlockedThisDeviceOnly";
}

KeychainCopyResult LibsecretKeychainStore::doCopyMatching(const KeychainItemRef& item, bool returnData,
                                                          const std::optional<std::string>& presenceReason) {
    Connection connection = connect();
    if (!connection.service) return {connection.status, std::nullopt};
    Search search = findItem(connection.service.get(), item);
    if (search.status != KeychainStatus::success) return {search.status, std::nullopt};
    if (!returnData) return {KeychainStatus::success, std::nullopt};

    SecretItem* found = search.first();
    // An item whose protection cannot be read is treated as the stricter kind.
    if (protectionOf(found).value_or(ItemProtection::userPresence) == ItemProtection::userPresence) {
        const PresenceOutcome outcome = presence_.confirmUser(presenceReason.value_or(std::string()));
        if (outcome != PresenceOutcome::confirmed) return {static_cast<OSStatus>(outcome), std::nullopt};
    }
    if (secret_item_get_locked(found)) {
        // Only a read the user asked for may bring up the keyring's own unlock prompt.
        if (!presenceReason || !unlockItem(connection.service.get(), found)) {
            return {KeychainStatus::interactionNotAllowed, std::nullopt};
        }
    }

    GError* raw = nullptr;
    secret_item_load_secret_sync(found, nullptr, &raw);
    ErrorPtr error(raw);
    if (error) return {linux_keyring::statusForError(error.get()), std::nullopt};
    ValuePtr value(secret_item_get_secret(found));
    if (!value) return {KeychainStatus::success, std::nullopt};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
    return {KeychainStatus::success, SecureBytes(first, first + length)};
}

OSStatus LibsecretKeychainStore::doUpdate(const KeychainItemRef& item, std::span<const std::uint8_t> value) {
    Connection connection = connect();
    if (!connection.service) return connection.status;
    Search search = findItem(connection.service.get(), item);
    if (search.status != KeychainStatus::success) return search.status;
    SecretItem* found = search.first();
    if (secret_item_get_locked(found)) return KeychainStatus::interactionNotAllowed;
    ValuePtr secret = secretValue(value);
    GError* raw = nullptr;
    secret_item_set_secret_sync(found, secret.get(), nullptr, &raw);
    ErrorPtr error(raw);
    return linux_keyring::statusForError(error.get());
}

OSStatus LibsecretKeychainStore::doAdd(const KeychainItemRef& item, std::span<const std::uint8_t> value,
                                       ItemProtection protection) {
    Connection connection = connect();
    if (!connection.service) return connection.status;
    Search search = findItem(connection.service.get(), item);
    if (search.status == KeychainStatus::success) return KeychainStatus::duplicateItem;
    if (search.status != KeychainStatus::itemNotFound) return search.status;

    HashTablePtr attributes = identityAttributes(item);
    g_hash_table_insert(attributes.get(), const_cast<char*>(protectionKey),
                        const_cast<char*>(protectionAttribute(protection)));
    const std::string label = item.service + ": " + item.account;
    ValuePtr secret = secretValue(value);
    GError* raw = nullptr;
    secret_service_store_sync(connection.service.get(), &itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                              label.c_str(), secret.get(), nullptr, &raw);
    ErrorPtr error(raw);
    return linux_keyring::statusForError(error.get());
}

OSStatus LibsecretKeychainStore::doRemove(const KeychainItemRef& item) {
    Connection connection = connect();
    if (!connection.service) return connection.status;
    Search search = findItems(connection.service.get(), item, true);
    if (search.status != KeychainStatus::success) return search.status;
    // The Secret Service does not delete a locked item, and libsecret's own
    // clear skips it without saying so. Not found has to mean not there, so a
    // locked item fails the whole removal before anything is deleted. No
    // unlock prompt is raised: a removal runs without the user at the keyring.
    for (GList* l = search.items.get(); l != nullptr; l = l->next) {
        if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) return KeychainStatus::interactionNotAllowed;
    }
    for (GList* l = search.items.get(); l != nullptr; l = l->next) {
        GError* raw = nullptr;
        secret_item_delete_sync(static_cast<SecretItem*>(l->data), nullptr, &raw);
        ErrorPtr error(raw);
        const OSStatus status = linux_keyring::statusForError(error.get());
        // An item someone else deleted meanwhile is gone all the same.
        if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) return status;
    }
    return KeychainStatus::success;
}

std::optional<std::string> LibsecretKeychainStore::messageForStatus(OSStatus status) const {
    return linux_keyring::messageForStatus(status);
}

AccessControlResult LibsecretKeychainStore::makeUserPresenceControl() {
    // The control is a promise this backend keeps itself (see the header), so
    // making it cannot fail.
    return {AccessControl{ItemProtection::userPresence}, std::nullopt};
}

}  // namespace orvanta
