// The D-Bus session backend: connects to both buses, chooses the lock source,
// follows the signals and answers the lock query.
#include "platform/linux/session/dbus_session_events.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QString>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "platform/linux/session/dbus_names.h"
#include "platform/linux/session/dbus_queries.h"
#include "platform/linux/session/dbus_signal_receiver.h"
#include "platform/session/session_event_handlers.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

namespace {

// Each backend has private connections of its own, named uniquely.
QString uniqueConnectionName(const char* bus) {
    // One static atomic counter numbers every backend in the process, so two backends get distinct
    // names ending -0 and -1 and never share a named Qt connection.
    static std::atomic<int> counter{0};
    return QStringLiteral("orvanta-session-events-%1-%2").arg(QLatin1String(bus)).arg(counter.fetch_add(1));
}

QDBusConnection openBus(const std::string& address, QDBusConnection::BusType fallback, const QString& name) {
    // An empty address means the standard bus of that type; otherwise the given address is used,
    // still under the unique name.
    if (address.empty()) return QDBusConnection::connectToBus(fallback, name);
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

QString configuredSessionId(const std::optional<std::string>& configured) {
    // A configured id wins even when empty, and an empty id skips the lookup by id; otherwise
    // XDG_SESSION_ID is used, and without it the id is empty.
    if (configured) return QString::fromStdString(*configured);
    const char* fromEnvironment = std::getenv("XDG_SESSION_ID");
    return fromEnvironment != nullptr ? QString::fromLocal8Bit(fromEnvironment) : QString();
}

}  // namespace

struct DBusSessionEvents::Impl {
    explicit Impl(DBusSessionEventsConfig configuration);
    ~Impl();

    void connectSignals();
    // Hands one signal to the translator and delivers the event it makes.
    template <class Translate>
    void translate(Translate translateSignal) {
        // Signals that arrive while the constructor is still reading start values are dropped,
        // because the translator is emplaced last.
        if (!translator) return;  // still starting
        if (std::optional<SessionEvent> event = translateSignal(*translator)) handlers.deliver(*event);
    }

    const DBusSessionEventsConfig config;
    const QString systemName;
    const QString sessionName;
    QDBusConnection system;
    QDBusConnection session;
    // Set only when some logind session's LockedHint could be read at start.
    std::optional<DBusQueries::LoginSession> loginSession;
    // The screen saver service followed (empty: none), and its object path.
    QString screenSaverService;
    QString screenSaverPath;
    LockSource source = LockSource::none;
    std::optional<SessionSignalTranslator> translator;  // the receiving thread only
    SessionEventHandlers handlers;
    std::unique_ptr<DBusSignalReceiver> receiver;
};

DBusSessionEvents::Impl::Impl(DBusSessionEventsConfig configuration)
    : config(std::move(configuration)),
      systemName(uniqueConnectionName("system")),
      sessionName(uniqueConnectionName("session")),
      system(openBus(config.systemBusAddress, QDBusConnection::SystemBus, systemName)),
      session(openBus(config.sessionBusAddress, QDBusConnection::SessionBus, sessionName)) {
    ScopedAllowBlocking allow("the lock source is chosen once, at start, from what the buses answer");
    const auto timeout = config.callTimeout;
    // Absent pid and uid in the configuration default to this process's own.
    loginSession = DBusQueries::findLoginSession(system, configuredSessionId(config.sessionId),
                                                 config.pid.value_or(static_cast<std::uint32_t>(::getpid())),
                                                 config.uid.value_or(static_cast<std::uint32_t>(::getuid())), timeout);
    // The second screen saver name is asked for only when the first has no owner, so at most one
    // screen saver service is followed.
    const bool gnomeOnBus = DBusQueries::nameHasOwner(session, DBusNames::gnomeScreenSaverService, timeout);
    const bool freedesktopOnBus =
        !gnomeOnBus && DBusQueries::nameHasOwner(session, DBusNames::freedesktopScreenSaverService, timeout);
    source = chooseLockSource(loginSession.has_value(), gnomeOnBus, freedesktopOnBus);
    if (gnomeOnBus) {
        screenSaverService = DBusNames::gnomeScreenSaverService;
        screenSaverPath = DBusNames::gnomeScreenSaverPath;
    } else if (freedesktopOnBus) {
        screenSaverService = DBusNames::freedesktopScreenSaverService;
        screenSaverPath = DBusNames::freedesktopScreenSaverPath;
    }

    // Follow first, then read the values the changes start from: the bus
    // handles our match rules before the reads, so no change falls between.
    connectSignals();
    // Stays nullopt when no screen saver service is followed or when GetActive fails.
    std::optional<bool> screenSaverActive;
    if (!screenSaverService.isEmpty()) {
        screenSaverActive = DBusQueries::screenSaverActive(session, screenSaverService, screenSaverPath, timeout);
    }
    std::optional<bool> lockedAtStart;
    // LockedHint is read again here, after the signals are connected, instead of reusing the value
    // findLoginSession read.
    if (source == LockSource::logind) {
        lockedAtStart = DBusQueries::boolProperty(system, DBusNames::login1Service, loginSession->path,
                                                  DBusNames::sessionInterface, DBusNames::lockedHintProperty, timeout);
    } else {
        // Every source but logind starts from the screen saver's state, which is nullopt when
        // there is none.
        lockedAtStart = screenSaverActive;
    }
    const std::optional<int> powerSaveMode =
        DBusQueries::intProperty(session, DBusNames::displayConfigService, DBusNames::displayConfigPath,
                                 DBusNames::displayConfigInterface, DBusNames::powerSaveModeProperty, timeout);
    // A lock state that cannot be read starts as unlocked; the screen saver and power-save values
    // are passed on, possibly empty.
    translator.emplace(source, lockedAtStart.value_or(false), screenSaverActive, powerSaveMode);
}

DBusSessionEvents::Impl::~Impl() {
    // The receiver is destroyed before the two connections it is attached to are closed.
    receiver.reset();
    // Named connections stay open in Qt until they are disconnected by name, so each private
    // connection is closed here.
    QDBusConnection::disconnectFromBus(systemName);
    QDBusConnection::disconnectFromBus(sessionName);
}

void DBusSessionEvents::Impl::connectSignals() {
    // Every callback goes through translate, so an event reaches the handlers only once the
    // translator exists.
    receiver = std::make_unique<DBusSignalReceiver>(DBusSignalReceiver::Callbacks{
        .lockedHintChanged = [this](bool locked) { translate([&](auto& t) { return t.lockedHintChanged(locked); }); },
        .prepareForSleep = [this](bool starting) { translate([&](auto& t) { return t.prepareForSleep(starting); }); },
        .screenSaverActiveChanged =
            [this](bool active) { translate([&](auto& t) { return t.screenSaverActiveChanged(active); }); },
        .powerSaveModeChanged = [this](int mode) { translate([&](auto& t) { return t.powerSaveModeChanged(mode); }); },
    });
    DBusSignalReceiver* to = receiver.get();
    // PrepareForSleep is followed whatever the lock source.
    system.connect(DBusNames::login1Service, DBusNames::login1Path, DBusNames::managerInterface,
                   QStringLiteral("PrepareForSleep"), to, SLOT(prepareForSleep(bool)));
    // The session's PropertiesChanged is followed only with the logind source, the only source
    // whose lock state comes from LockedHint.
    if (source == LockSource::logind) {
        system.connect(DBusNames::login1Service, loginSession->path, DBusNames::propertiesInterface,
                       QStringLiteral("PropertiesChanged"), to,
                       SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    if (!screenSaverService.isEmpty()) {
        session.connect(screenSaverService, screenSaverPath, screenSaverService, QStringLiteral("ActiveChanged"), to,
                        SLOT(activeChanged(bool)));
    }
    // PowerSaveMode changes are followed whatever the lock source, just as its value is read at
    // start.
    session.connect(DBusNames::displayConfigService, DBusNames::displayConfigPath, DBusNames::propertiesInterface,
                    QStringLiteral("PropertiesChanged"), to,
                    SLOT(displayPropertiesChanged(QString, QVariantMap, QStringList)));
}

DBusSessionEvents::DBusSessionEvents(DBusSessionEventsConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

DBusSessionEvents::~DBusSessionEvents() = default;

Subscription DBusSessionEvents::subscribe(SessionEvent event, std::function<void()> handler) {
    return impl_->handlers.subscribe(event, std::move(handler));
}

// Asks the bus afresh on each call instead of using the translator's state; a failed read, or no
// source at all, reports unlocked.
bool DBusSessionEvents::doIsScreenLocked() {
    const auto timeout = impl_->config.callTimeout;
    std::optional<bool> locked;
    switch (impl_->source) {
        case LockSource::logind:
            locked = DBusQueries::boolProperty(impl_->system, DBusNames::login1Service, impl_->loginSession->path,
                                               DBusNames::sessionInterface, DBusNames::lockedHintProperty, timeout);
            break;
        case LockSource::gnomeScreenSaver:
        case LockSource::freedesktopScreenSaver:
            locked = DBusQueries::screenSaverActive(impl_->session, impl_->screenSaverService, impl_->screenSaverPath,
                                                    timeout);
            break;
        case LockSource::none:
            break;
    }
    return locked.value_or(false);
}

LockSource DBusSessionEvents::lockSource() const { return impl_->source; }

// Nothing when no logind session was found at start.
std::optional<std::string> DBusSessionEvents::sessionPath() const {
    if (!impl_->loginSession) return std::nullopt;
    return impl_->loginSession->path.toStdString();
}

}  // namespace orvanta
