// chooseSingleInstance: the data folder's lock file, with the session bus where one answers.
#include "platform/linux/session/single_instance_choice.h"

#include <QDBusConnection>

#include "platform/linux/session/data_folder_single_instance.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::unique_ptr<SingleInstance> chooseSingleInstance(const std::string& bundleIdentifier,
                                                     const std::optional<std::filesystem::path>& dataDirectory) {
    if (!dataDirectory) return nullptr;
    std::optional<QDBusConnection> bus;
    {
        ScopedBlockingCall blocking("single instance: connect to the session bus");
        QDBusConnection sessionBus = QDBusConnection::sessionBus();
        if (sessionBus.isConnected()) bus = sessionBus;
    }
    return std::make_unique<DataFolderSingleInstance>(*dataDirectory / (bundleIdentifier + ".lock"), std::move(bus),
                                                      bundleIdentifier);
}

}  // namespace orvanta
