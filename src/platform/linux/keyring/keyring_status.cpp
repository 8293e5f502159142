// Status values for libsecret and D-Bus failures, and their texts.
#include "platform/linux/keyring/keyring_status.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace orvanta::linux_keyring {

OSStatus statusForError(const GError* error) {
    if (error == nullptr) return KeychainStatus::success;
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_NO_SUCH_OBJECT: return KeychainStatus::itemNotFound;
        case SECRET_ERROR_ALREADY_EXISTS: return KeychainStatus::duplicateItem;
        case SECRET_ERROR_IS_LOCKED: return KeychainStatus::interactionNotAllowed;
        case SECRET_ERROR_PROTOCOL: return KeychainStatus::decode;
        default: return KeychainStatus::internalComponent;
        }
    }
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) return KeychainStatus::userCanceled;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED: return KeychainStatus::notAvailable;
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED: return KeychainStatus::authFailed;
        default: return KeychainStatus::internalComponent;
        }
    }
    return KeychainStatus::internalComponent;
}

OSStatus statusForConnectionError(const GError* error) {
    if (error == nullptr) return KeychainStatus::success;
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) return KeychainStatus::userCanceled;
    // Whatever stopped the connection (no session bus, nobody owning the
    // Secret Service name, a daemon that failed to start), there is no keyring.
    return KeychainStatus::notAvailable;
}

std::optional<std::string> messageForStatus(OSStatus status) {
    switch (status) {
    case KeychainStatus::success: return "No error.";
    case KeychainStatus::itemNotFound: return "The item could not be found in the keyring.";
    case KeychainStatus::duplicateItem: return "The item already exists in the keyring.";
    case KeychainStatus::authFailed: return "The user could not be authenticated.";
    case KeychainStatus::userCanceled: return "The user cancelled the operation.";
    case KeychainStatus::notAvailable: return "No keyring service is available in this session.";
    case KeychainStatus::interactionNotAllowed: return "The keyring is locked.";
    case KeychainStatus::decode: return "The keyring answered in a form that could not be read.";
    case KeychainStatus::internalComponent: return "The keyring service failed.";
    default: return std::nullopt;
    }
}

}  // namespace orvanta::linux_keyring
