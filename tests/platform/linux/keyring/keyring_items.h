// Looking at the real keyring past the backend: the attributes of the items
// stored under an identity, and locking the default collection.
#pragma once

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <map>
#include <string>
#include <vector>

#include "platform/keyring/keychain_store.h"

namespace orvanta::testing {

// The attributes of every item with the identity, locked or not.
inline std::vector<std::map<std::string, std::string>> storedAttributes(const KeychainItemRef& item) {
    GHashTable* query = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(query, const_cast<char*>("service"), const_cast<char*>(item.service.c_str()));
    g_hash_table_insert(query, const_cast<char*>("account"), const_cast<char*>(item.account.c_str()));
    GError* error = nullptr;
    GList* found = secret_password_searchv_sync(nullptr, query, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(query);
    EXPECT_EQ(error, nullptr);
    if (error != nullptr) g_error_free(error);
    std::vector<std::map<std::string, std::string>> result;
    for (GList* l = found; l != nullptr; l = l->next) {
        GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(l->data));
        std::map<std::string, std::string> entry;
        GHashTableIter it;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&it, attributes);
        while (g_hash_table_iter_next(&it, &key, &value)) {
            entry[static_cast<const char*>(key)] = static_cast<const char*>(value);
        }
        g_hash_table_unref(attributes);
        result.push_back(entry);
    }
    g_list_free_full(found, g_object_unref);
    return result;
}

// Locks the collection new items go to, as the desktop does when the user
// locks the keyring or it times out. The keyring can only be unlocked again
// through its own prompt, which has no display here: lock last.
inline void lockDefaultCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error ? error->message : "");
    GList one{collection, nullptr, nullptr};
    GList* locked = nullptr;
    secret_service_lock_sync(service, &one, nullptr, &locked, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error != nullptr) g_error_free(error);
    EXPECT_EQ(g_list_length(locked), 1u);
    g_list_free_full(locked, g_object_unref);
    g_object_unref(collection);
    g_object_unref(service);
}

}  // namespace orvanta::testing
