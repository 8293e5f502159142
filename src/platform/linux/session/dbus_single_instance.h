// The single-instance place as a well-known name on the session bus: the
// bundle identifier ("org.orvanta.Orvanta"), which the bus gives to the first
// connection that asks and to no other while that one lives.
//
// The first Orvanta offers, before it asks for the name, an object at the
// identifier's path ("/org/orvanta/Orvanta") whose interface, named like the
// bundle, has one method: ShowPanel. A later start finds the name taken and
// calls ShowPanel on its owner; only callers of the same user are served
// (dbus_show_panel_receiver.h). The name goes when the process ends, however
// it ends.
//
//   DBusSingleInstance instance(QDBusConnection::sessionBus(), "org.orvanta.Orvanta");
//   if (instance.claim() == InstanceClaim::second) instance.askToShowPanel();
//
// User-interface thread only (the thread whose Qt event loop serves the bus).
#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <string>

#include "platform/session/single_instance.h"

namespace orvanta {

class DBusShowPanelReceiver;

class DBusSingleInstance final : public SingleInstance {
public:
    // How long a later start waits for the running Orvanta's answer.
    static constexpr int askTimeoutMilliseconds = 10'000;

    DBusSingleInstance(QDBusConnection connection, const std::string& bundleIdentifier);
    ~DBusSingleInstance() override;
    DBusSingleInstance(const DBusSingleInstance&) = delete;
    DBusSingleInstance& operator=(const DBusSingleInstance&) = delete;

    // The name, the object's path and the interface: "org.orvanta.Orvanta",
    // "/org/orvanta/Orvanta", "org.orvanta.Orvanta".
    const QString& serviceName() const { return name_; }
    const QString& objectPath() const { return path_; }

    void setShowPanelHandler(std::function<void()> handler) override;

private:
    InstanceClaim doClaim() override;
    void doAskToShowPanel() override;

    void withdrawObject();

    QDBusConnection connection_;
    QString name_;
    QString path_;
    std::unique_ptr<DBusShowPanelReceiver> receiver_;
    bool objectOffered_ = false;
    bool ownsName_ = false;
};

}  // namespace orvanta
