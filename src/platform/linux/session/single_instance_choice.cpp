// chooseSingleInstance: the bus where it answers, else the runtime folder's lock file.
#include "platform/linux/session/single_instance_choice.h"

#include <cstdlib>
#include <filesystem>

#include <QDBusConnection>

#include "platform/linux/session/dbus_single_instance.h"
#include "platform/linux/session/lock_file_single_instance.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::unique_ptr<SingleInstance> chooseSingleInstance(const std::string& bundleIdentifier) {
    {
        ScopedBlockingCall blocking("single instance: connect to the session bus");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) return std::make_unique<DBusSingleInstance>(bus, bundleIdentifier);
    }
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir != nullptr && std::filesystem::path(runtimeDir).is_absolute())
        return std::make_unique<LockFileSingleInstance>(runtimeDir, bundleIdentifier);
    return nullptr;
}

}  // namespace orvanta
