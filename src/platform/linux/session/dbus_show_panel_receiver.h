// The QObject that the running Orvanta offers on the session bus: later
// starts call its ShowPanel method.
//
// Only a caller of this same user is served: the caller's user is asked of
// the bus without blocking, the call is answered, and only then does
// `onRequest` run; anyone else gets AccessDenied. Lives on the thread that
// made it and receives there. Internal to the D-Bus single-instance backend.
#pragma once

#include <QDBusContext>
#include <QObject>

#include <functional>

namespace orvanta {

class DBusShowPanelReceiver final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    explicit DBusShowPanelReceiver(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {}
    void setOnRequest(std::function<void()> onRequest) { onRequest_ = std::move(onRequest); }

public Q_SLOTS:
    Q_SCRIPTABLE void ShowPanel();

private:
    std::function<void()> onRequest_;
};

}  // namespace orvanta
