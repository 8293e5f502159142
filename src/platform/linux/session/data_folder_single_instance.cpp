// DataFolderSingleInstance: the lock decides, the bus carries the ask for the panel.
#include "platform/linux/session/data_folder_single_instance.h"

#include <QDBusError>

#include "platform/linux/session/dbus_panel_handover.h"

namespace orvanta {

// Takes the lock file and the bus connector by value and moves them in; neither the file nor the
// bus is touched until a claim.
DataFolderSingleInstance::DataFolderSingleInstance(std::filesystem::path lockFile, BusConnector bus,
                                                   const std::string& bundleIdentifier)
    : lock_(std::move(lockFile)), bus_(std::move(bus)), bundleIdentifier_(bundleIdentifier) {}

DataFolderSingleInstance::~DataFolderSingleInstance() = default;

InstanceClaim DataFolderSingleInstance::doClaim() {
    // A lock held by another start ends the claim here, before any bus is connected, so a second
    // start never offers the panel or asks for the name.
    if (!lock_.tryLock()) return InstanceClaim::second;
    // offered_ is set before the offer is tried, so a later claim that takes the lock again
    // neither offers twice nor retries an offer that threw.
    if (!offered_) {
        offered_ = true;
        if (DBusPanelHandover* panel = handover()) {
            try {
                panel->offer();
            } catch (const SingleInstanceError&) {
                // This Orvanta runs all the same; later starts only cannot reach its panel.
            }
        }
    }
    return InstanceClaim::first;
}

void DataFolderSingleInstance::doAskToShowPanel() {
    // An empty connector means this start has no bus address, which gets its own reason rather
    // than the unreachable one.
    if (!bus_) throw SingleInstanceError(noBusAddressReason);
    DBusPanelHandover* panel = handover();
    // With a connector present, a null handover means the single connection attempt failed, so
    // busFailure_ holds the bus's own message.
    if (panel == nullptr) throw SingleInstanceError(std::string(unreachableBusReason) + " (" + busFailure_ + ")");
    panel->askToShowPanel();
}

void DataFolderSingleInstance::setShowPanelHandler(std::function<void()> handler) {
    // Without a handover (no bus, an unreachable bus, or no claim yet) the handler is dropped, not
    // kept for later.
    if (handover_) handover_->setShowPanelHandler(std::move(handler));
}

DBusPanelHandover* DataFolderSingleInstance::handover() {
    // The bus is connected at most once: after a failed try, busTried_ makes every later call
    // return nullptr without reconnecting.
    if (handover_ || busTried_ || !bus_) return handover_.get();
    busTried_ = true;
    QDBusConnection connection = bus_();
    if (connection.isConnected()) {
        handover_ = std::make_unique<DBusPanelHandover>(std::move(connection), bundleIdentifier_);
    } else {
        busFailure_ = connection.lastError().message().toStdString();
    }
    return handover_.get();
}

}  // namespace orvanta
