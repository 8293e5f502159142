// chooseSingleInstance: the data folder's lock file, with the session bus where an address is set.
#include "platform/linux/session/single_instance_choice.h"

#include <QDBusConnection>

#include <cstdlib>

#include "platform/linux/session/data_folder_single_instance.h"

namespace orvanta {

std::unique_ptr<SingleInstance> chooseSingleInstance(const std::string& bundleIdentifier,
                                                     const std::optional<std::filesystem::path>& dataDirectory) {
    if (!dataDirectory) return nullptr;
    // Without an address libdbus would start a bus of its own (dbus-launch
    // --autolaunch and a dbus-daemon), which would outlive this start.
    DataFolderSingleInstance::BusConnector bus;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') bus = [] { return QDBusConnection::sessionBus(); };
    return std::make_unique<DataFolderSingleInstance>(*dataDirectory / (bundleIdentifier + ".lock"), std::move(bus),
                                                      bundleIdentifier);
}

}  // namespace orvanta
