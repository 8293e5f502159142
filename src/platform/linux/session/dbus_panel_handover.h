// How a later start reaches the running Orvanta for its panel: a well-known
// name on the session bus, the bundle identifier ("org.orvanta.Orvanta"),
// whose owner offers an object at the identifier's path
// ("/org/orvanta/Orvanta") with one method, ShowPanel, in an interface named
// like the bundle. Only callers of the same user are served
// (dbus_show_panel_receiver.h).
//
// The name is only the way in: which start runs is decided by the data
// folder's lock (instance_lock_file.h), whatever bus each start sees. The
// Orvanta that holds the lock offers the object and the name; a start that
// finds the lock taken asks the owner of the name on its own bus, and where
// nobody owns it there (the running Orvanta sees another bus, or none) the
// ask fails, saying so in words. The holder queues for the name, so the
// name of an Orvanta that is still ending comes to it once that one has gone.
// The name and the object go with this object, or with the process.
//
// Qt hands a caller its reply before its own D-Bus thread has done with it
// (a failed call is still announced there); the ask returns only once that
// thread has, so a start that ends right after it leaves nothing of Qt's
// running into the process's exit.
//
//   DBusPanelHandover handover(QDBusConnection::sessionBus(), "org.orvanta.Orvanta");
//   handover.offer();                          // the lock's holder
//   handover.setShowPanelHandler([&] { app.showPanel(); });
//   other.askToShowPanel();                    // a later start; throws SingleInstanceError
//
// User-interface thread only (the thread whose Qt event loop serves the bus).
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "platform/session/single_instance.h"

namespace orvanta {

class DBusShowPanelReceiver;

class DBusPanelHandover {
public:
    // How long a later start waits for the running Orvanta's answer.
    static constexpr int askTimeoutMilliseconds = 10'000;

    DBusPanelHandover(QDBusConnection connection, const std::string& bundleIdentifier);
    ~DBusPanelHandover();
    DBusPanelHandover(const DBusPanelHandover&) = delete;
    DBusPanelHandover& operator=(const DBusPanelHandover&) = delete;

    // The name, the object's path and the interface: "org.orvanta.Orvanta",
    // "/org/orvanta/Orvanta", "org.orvanta.Orvanta".
    const QString& serviceName() const { return name_; }
    const QString& objectPath() const { return path_; }

    // For the lock's holder: offers ShowPanel, then asks for the name, in the
    // queue behind its owner when another connection has it. True when this
    // connection owns the name now, false when it waits in the queue; once
    // offered, again only says which. Throws SingleInstanceError when the bus
    // cannot be used.
    bool offer();

    // For a later start: asks the name's owner on this bus to open its panel
    // and returns once it has agreed. Throws SingleInstanceError saying why in
    // words (nobody owns the name on this bus, no answer in time, refused).
    void askToShowPanel();

    // After offer(): `handler` runs on the user-interface thread each time a
    // later start asks for the panel; an empty handler ignores them.
    void setShowPanelHandler(std::function<void()> handler);

private:
    void withdrawObject();
    // Returns once the connection's D-Bus thread has finished what it was
    // doing and delivered what that queued.
    void settle();

    QDBusConnection connection_;
    QString name_;
    QString path_;
    std::unique_ptr<DBusShowPanelReceiver> receiver_;
    bool objectOffered_ = false;
    bool nameAsked_ = false;
};

}  // namespace orvanta
