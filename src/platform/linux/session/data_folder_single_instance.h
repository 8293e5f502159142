// The single-instance place of a data folder: its lock file decides which
// start runs (instance_lock_file.h), and the session bus, where the start
// has one, carries a later start's request for the panel
// (dbus_panel_handover.h).
//
// A start that takes the lock runs and offers the panel on its bus; a start
// that finds the lock taken is a second one, whichever bus either of them
// sees, and asks its own bus for the running Orvanta's panel. That ask
// reaches the running Orvanta only when both see the same bus; otherwise it
// fails, saying why in words, and the second start still ends. The bus is
// connected only once the lock has decided, and only when the start has one
// to connect to. The name goes before the lock.
//
//   DataFolderSingleInstance instance(dataFolder / "org.orvanta.Orvanta.lock",
//                                     [] { return QDBusConnection::sessionBus(); }, "org.orvanta.Orvanta");
//   if (instance.claim() == InstanceClaim::second) instance.askToShowPanel();
//
// User-interface thread only.
#pragma once

#include <QDBusConnection>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/session/instance_lock_file.h"
#include "platform/session/single_instance.h"

namespace orvanta {

class DBusPanelHandover;

class DataFolderSingleInstance final : public SingleInstance {
public:
    // Connects this start to its session bus; called at most once, after the lock decided.
    using BusConnector = std::function<QDBusConnection()>;

    // The reasons a start gives for not asking, without a bus address and with one it cannot reach.
    static constexpr const char* noBusAddressReason =
        "this start has no session bus to ask it through (DBUS_SESSION_BUS_ADDRESS is not set)";
    static constexpr const char* unreachableBusReason = "this start cannot reach its session bus";

    // `bus`: how this start reaches its session bus; empty when it has no bus address.
    DataFolderSingleInstance(std::filesystem::path lockFile, BusConnector bus, const std::string& bundleIdentifier);
    ~DataFolderSingleInstance() override;
    DataFolderSingleInstance(const DataFolderSingleInstance&) = delete;
    DataFolderSingleInstance& operator=(const DataFolderSingleInstance&) = delete;

    const std::filesystem::path& lockFile() const { return lock_.file(); }

    void setShowPanelHandler(std::function<void()> handler) override;

private:
    // Throws SingleInstanceError when the lock file cannot be used. A bus that
    // refuses the panel's name leaves the claim first: the lock is what counts.
    InstanceClaim doClaim() override;
    // Throws SingleInstanceError without a bus, or with the reason the ask failed.
    void doAskToShowPanel() override;
    // The handover on this start's bus, connected on first use; nullptr
    // without a bus address or when the bus cannot be reached (`busFailure_` says why).
    DBusPanelHandover* handover();

    InstanceLockFile lock_;
    BusConnector bus_;
    std::string bundleIdentifier_;
    bool busTried_ = false;
    std::string busFailure_;
    // Declared after the lock, so it goes first: the name is given up before
    // the lock frees the place.
    std::unique_ptr<DBusPanelHandover> handover_;
    bool offered_ = false;
};

}  // namespace orvanta
