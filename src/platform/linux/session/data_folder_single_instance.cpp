// DataFolderSingleInstance: the lock decides, the bus carries the ask for the panel.
#include "platform/linux/session/data_folder_single_instance.h"

#include "platform/linux/session/dbus_panel_handover.h"

namespace orvanta {

DataFolderSingleInstance::DataFolderSingleInstance(std::filesystem::path lockFile, std::optional<QDBusConnection> bus,
                                                   const std::string& bundleIdentifier)
    : lock_(std::move(lockFile)),
      handover_(bus ? std::make_unique<DBusPanelHandover>(std::move(*bus), bundleIdentifier) : nullptr) {}

DataFolderSingleInstance::~DataFolderSingleInstance() = default;

InstanceClaim DataFolderSingleInstance::doClaim() {
    if (!lock_.tryLock()) return InstanceClaim::second;
    if (handover_ && !offered_) {
        offered_ = true;
        try {
            handover_->offer();
        } catch (const SingleInstanceError&) {
            // This Orvanta runs all the same; later starts only cannot reach its panel.
        }
    }
    return InstanceClaim::first;
}

void DataFolderSingleInstance::doAskToShowPanel() {
    if (!handover_) throw SingleInstanceError(noBusReason);
    handover_->askToShowPanel();
}

void DataFolderSingleInstance::setShowPanelHandler(std::function<void()> handler) {
    if (handover_) handover_->setShowPanelHandler(std::move(handler));
}

}  // namespace orvanta
