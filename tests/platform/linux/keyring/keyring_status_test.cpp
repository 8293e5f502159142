// How libsecret and D-Bus failures read as keyring statuses, their texts, and
// the backend's answer when no keyring service can be reached.
#include "platform/linux/keyring/keyring_status.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/linux/keyring/libsecret_keychain_store.h"
#include "support/fakes/fake_presence_authenticator.h"

namespace orvanta::linux_keyring {
namespace {

// One row of the table: a GError domain and code, and the keychain status it must read as.
struct Mapping {
    GQuark domain;
    int code;
    OSStatus status;
};

// D-Bus errors meaning the service or its name is absent become notAvailable. A timeout and a
// generic I/O failure both become internalComponent.
TEST(KeyringStatusTest, ErrorsMapOntoStatuses) {
    const std::vector<Mapping> table{
        {SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, KeychainStatus::itemNotFound},
        {SECRET_ERROR, SECRET_ERROR_ALREADY_EXISTS, KeychainStatus::duplicateItem},
        {SECRET_ERROR, SECRET_ERROR_IS_LOCKED, KeychainStatus::interactionNotAllowed},
        {SECRET_ERROR, SECRET_ERROR_PROTOCOL, KeychainStatus::decode},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, KeychainStatus::userCanceled},
        {G_IO_ERROR, G_IO_ERROR_FAILED, KeychainStatus::internalComponent},
        {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, KeychainStatus::notAvailable},
        {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, KeychainStatus::notAvailable},
        {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, KeychainStatus::authFailed},
        {G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT, KeychainStatus::internalComponent},
    };
    for (const Mapping& m : table) {
        // Each row builds and frees a real GError, so the mapping is checked on its domain and
        // code exactly as libsecret reports them.
        GError* error = g_error_new_literal(m.domain, m.code, "test");
        EXPECT_EQ(statusForError(error), m.status) << g_quark_to_string(m.domain) << " " << m.code;
        g_error_free(error);
    }
    // No error reads as success.
    EXPECT_EQ(statusForError(nullptr), KeychainStatus::success);
}

TEST(KeyringStatusTest, ConnectionFailuresMeanNoKeyring) {
    GError* failed = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no bus");
    // While connecting, a generic failure means there is no keyring, whereas statusForError reads
    // the same error as internalComponent.
    EXPECT_EQ(statusForConnectionError(failed), KeychainStatus::notAvailable);
    g_error_free(failed);
    GError* cancelled = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled");
    EXPECT_EQ(statusForConnectionError(cancelled), KeychainStatus::userCanceled);
    g_error_free(cancelled);
}

// Every status the backend can answer must have a non-empty text. Codes outside that set, such as
// -1 and 12345, give no text.
TEST(KeyringStatusTest, EveryStatusTheBackendAnswersHasAText) {
    for (OSStatus status : {KeychainStatus::success, KeychainStatus::itemNotFound, KeychainStatus::duplicateItem,
                            KeychainStatus::authFailed, KeychainStatus::userCanceled, KeychainStatus::notAvailable,
                            KeychainStatus::interactionNotAllowed, KeychainStatus::decode,
                            KeychainStatus::internalComponent}) {
        const auto text = messageForStatus(status);
        ASSERT_TRUE(text) << status;
        EXPECT_FALSE(text->empty());
    }
    EXPECT_FALSE(messageForStatus(-1));
    EXPECT_FALSE(messageForStatus(12345));
}

TEST(KeyringStatusTest, NoKeyringServiceAnswersNotAvailable) {
    // A bus address that leads nowhere (and no autolaunch of a real bus).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanta-test-bus", 1);
    testing::FakePresenceAuthenticator presence;
    LibsecretKeychainStore store(presence);
    const KeychainItemRef item{"org.orvanta.Orvanta", "sessionKey"};
    EXPECT_EQ(store.copyMatching(item, false, std::nullopt).status, KeychainStatus::notAvailable);
    const std::vector<std::uint8_t> value{1, 2, 3};
    EXPECT_EQ(store.add(item, value, ItemProtection::userPresence), KeychainStatus::notAvailable);
    EXPECT_EQ(store.remove(item), KeychainStatus::notAvailable);
    // add with userPresence fails before the authenticator is run, so no prompt appears when there
    // is no keyring.
    EXPECT_EQ(presence.calls(), 0u);
}

}  // namespace
}  // namespace orvanta::linux_keyring
