// The QObject that QtDBus delivers the session backend's signals to.
//
// QtDBus calls slots by name, so the four signals the backend follows each
// have one here; each slot hands its value to a callback of the backend. The
// object lives on the thread that made it and receives there, through that
// thread's Qt event loop. Internal to the D-Bus session backend.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace orvanta {

class DBusSignalReceiver final : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(bool)> lockedHintChanged;
        std::function<void(bool)> prepareForSleep;
        std::function<void(bool)> screenSaverActiveChanged;
        std::function<void(int)> powerSaveModeChanged;
    };

    explicit DBusSignalReceiver(Callbacks callbacks);

public Q_SLOTS:
    // org.freedesktop.DBus.Properties.PropertiesChanged of the login session.
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    // org.freedesktop.login1.Manager.PrepareForSleep.
    void prepareForSleep(bool starting);
    // ActiveChanged of the screen saver service.
    void activeChanged(bool active);
    // org.freedesktop.DBus.Properties.PropertiesChanged of Mutter's DisplayConfig.
    void displayPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    Callbacks callbacks_;
};

}  // namespace orvanta
