// The single-instance place of a data folder: its lock file decides which
// start runs (instance_lock_file.h), and the session bus, where the start
// sees one, carries a later start's request for the panel
// (dbus_panel_handover.h).
//
// A start that takes the lock runs and offers the panel on its bus; a start
// that finds the lock taken is a second one, whichever bus either of them
// sees, and asks its own bus for the running Orvanta's panel. That ask
// reaches the running Orvanta only when both see the same bus; otherwise it
// fails, and the second start still ends. The name goes before the lock.
//
//   DataFolderSingleInstance instance(dataFolder / "org.orvanta.Orvanta.lock", bus, "org.orvanta.Orvanta");
//   if (instance.claim() == InstanceClaim::second) instance.askToShowPanel();
//
// User-interface thread only.
#pragma once

#include <QDBusConnection>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/session/instance_lock_file.h"
#include "platform/session/single_instance.h"

namespace orvanta {

class DBusPanelHandover;

class DataFolderSingleInstance final : public SingleInstance {
public:
    // The reason a start without a session bus gives for not asking.
    static constexpr const char* noBusReason = "there is no session bus to ask it for its panel";

    // `bus`: the session bus this start sees; nothing when it sees none.
    DataFolderSingleInstance(std::filesystem::path lockFile, std::optional<QDBusConnection> bus,
                             const std::string& bundleIdentifier);
    ~DataFolderSingleInstance() override;
    DataFolderSingleInstance(const DataFolderSingleInstance&) = delete;
    DataFolderSingleInstance& operator=(const DataFolderSingleInstance&) = delete;

    const std::filesystem::path& lockFile() const { return lock_.file(); }

    void setShowPanelHandler(std::function<void()> handler) override;

private:
    // Throws SingleInstanceError when the lock file cannot be used. A bus that
    // refuses the panel's name leaves the claim first: the lock is what counts.
    InstanceClaim doClaim() override;
    // Throws SingleInstanceError without a bus, or with the bus's reason.
    void doAskToShowPanel() override;

    InstanceLockFile lock_;
    // Declared after the lock, so it goes first: the name is given up before
    // the lock frees the place.
    std::unique_ptr<DBusPanelHandover> handover_;
    bool offered_ = false;
};

}  // namespace orvanta
