// The D-Bus session backend against python3-dbusmock's logind, screen saver
// and Mutter mocks on two private buses (run_with_session_buses.sh): which
// source it follows, that each notification arrives once, in order, through
// the main executor on the test's (user-interface) thread, and what the lock
// query answers. The tests run the executor by hand, so they can tell that a
// handler ran from it; one runs the application's Qt executor instead.
//
// Every step waits for its event before the next step starts. "Once" is
// checked with a later event on the same bus: the bus delivers a sender's
// messages in order, so a duplicate would have arrived before it.
#include "platform/linux/session/dbus_session_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "dbus_mock.h"
#include "runtime/qt/qt_executor.h"
#include "runtime/scoped_blocking_call.h"
#include "support/test_runtime.h"

namespace orvanta {

// gtest calls this to print SessionEvent values in failure messages, such as a mismatched log
// vector, so they show as names.
void PrintTo(SessionEvent event, std::ostream* os) { *os << sessionEventName(event); }

namespace {

using namespace std::chrono_literals;
using testing::DBusMock;
using testing::TestRuntime;
using E = SessionEvent;
using Bus = DBusMock::Bus;

const QString login1 = QStringLiteral("/org/freedesktop/login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString mutterInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");

// Example: "c1" gives "/org/freedesktop/login1/session/c1", the form the tests compare with
// backend->sessionPath().
QString sessionPath(const QString& id) { return QStringLiteral("/org/freedesktop/login1/session/") + id; }

// The lock query on the test's (user-interface) thread, allowed to block
// there as the lock monitor's query is.
bool lockedNow(SessionEvents& events) {
    // The allowance lasts only for this scope. The other-thread query in
    // TheLockQueryFollowsLockedHintFromAnyThread asks without one.
    ScopedAllowBlocking allow("the test asks the session synchronously, as LockMonitor::sessionScreenIsLocked does");
    return events.isScreenLocked();
}

class DBusSessionEventsTest : public ::testing::Test {
protected:
    // logind with session c1 of user 1000; GetSessionByPID answers c1 when `byPid`.
    void startLogind(bool withSession = true, bool byPid = true) {
        // Replacing an earlier logind first destroys it, and that destructor waits until the old
        // name has left the system bus.
        logind = std::make_unique<DBusMock>(Bus::system, QStringList{"--template", "logind"},
                                            QStringLiteral("org.freedesktop.login1"));
        // The template's GetUser adds a number to a text and fails; answer it here.
        logind->call(login1, DBusMock::mockInterface, "AddMethod",
                     {"org.freedesktop.login1.Manager", "GetUser", "u", "o",
                      "ret = '/org/freedesktop/login1/user/%d' % args[0]"});
        if (withSession) addSession("c1");
        // Without byPid, GetSessionByPID is not given a c1 answer here, so the backend must find a
        // session another way, as the uid tests do.
        if (byPid) {
            logind->call(login1, DBusMock::mockInterface, "AddMethod",
                         {"org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o",
                          "ret = '/org/freedesktop/login1/session/c1'"});
        }
    }
    void addSession(const QString& id) {
        // The u suffix marshals the uid 1000 as an unsigned D-Bus integer; the last argument marks
        // the session active.
        logind->call(login1, DBusMock::mockInterface, "AddSession", {id, "seat0", 1000u, "user", true});
    }
    void setLockedHint(const QString& id, bool locked) {
        logind->call(sessionPath(id), sessionInterface, "SetLockedHint", {locked});
    }
    void prepareForSleep(bool starting) {
        // PrepareForSleep(true) should give willSleep and PrepareForSleep(false) didWake, as the
        // first test's log expects.
        logind->call(login1, DBusMock::mockInterface, "EmitSignal",
                     {"org.freedesktop.login1.Manager", "PrepareForSleep", "b", QVariantList{starting}});
    }

    void startGnomeScreenSaver() {
        screenSaver = std::make_unique<DBusMock>(Bus::session, QStringList{"--template", "gnome_screensaver"},
                                                 QStringLiteral("org.gnome.ScreenSaver"));
        // This template serves its own name, so its path and interface are set only after it is
        // up.
        screenSaverPath = QStringLiteral("/org/gnome/ScreenSaver");
        screenSaverInterface = QStringLiteral("org.gnome.ScreenSaver");
    }
    void startFreedesktopScreenSaver() {
        // Path and interface are set first because the plain mock's bus name, object path and
        // interface are built from them.
        screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
        screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
        screenSaver = std::make_unique<DBusMock>(Bus::session,
                                                 QStringList{screenSaverInterface, screenSaverPath, screenSaverInterface},
                                                 screenSaverInterface);
        // GetActive reads the attribute that SetActive writes, and answers False before any
        // SetActive.
        screenSaver->call(screenSaverPath, DBusMock::mockInterface, "AddMethod",
                          {screenSaverInterface, "GetActive", "", "b", "ret = getattr(self, 'active', False)"});
        // SetActive stores the state and emits ActiveChanged on the same object, the signal the
        // backend follows.
        screenSaver->call(screenSaverPath, DBusMock::mockInterface, "AddMethod",
                          {screenSaverInterface, "SetActive", "b", "",
                           "self.active = args[0]; self.EmitSignal('', 'ActiveChanged', 'b', [args[0]])"});
    }
    void setScreenSaverActive(bool active) {
        screenSaver->call(screenSaverPath, screenSaverInterface, "SetActive", {active});
    }

    void startMutter(int powerSaveMode) {
        // PowerSaveMode starts at powerSaveMode, wrapped as a D-Bus variant because AddProperty
        // takes a variant value.
        mutter = std::make_unique<DBusMock>(
            Bus::session, QStringList{mutterInterface, "/org/gnome/Mutter/DisplayConfig", mutterInterface},
            mutterInterface);
        mutter->call("/org/gnome/Mutter/DisplayConfig", DBusMock::mockInterface, "AddProperty",
                     {mutterInterface, "PowerSaveMode", QVariant::fromValue(QDBusVariant(powerSaveMode))});
    }
    void setPowerSaveMode(int mode) {
        // The tests expect a move to 0 from a nonzero mode to give screensWoke (for example 3 → 0
        // or 1 → 0), and 0 → 0 to give nothing.
        mutter->call("/org/gnome/Mutter/DisplayConfig", DBusMock::mockInterface, "UpdateProperties",
                     {mutterInterface, QVariantMap{{"PowerSaveMode", mode}}});
    }

    // The backend for session c1's process, listening to all six events.
    std::unique_ptr<DBusSessionEvents> makeBackend(DBusSessionEventsConfig config = {}) {
        // An unset sessionId lets XDG_SESSION_ID name the session (see
        // XdgSessionIdNamesTheSessionWhenNoneIsGiven). An empty one keeps these tests on the
        // process's session c1, whatever the environment holds.
        if (!config.sessionId) config.sessionId = "";
        auto backend = std::make_unique<DBusSessionEvents>(std::move(config));
        for (E event : {E::screenLocked, E::screenUnlocked, E::screensaverStopped, E::willSleep, E::screensWoke,
                        E::didWake}) {
            // Each handler checks that it runs inside runUntilIdle on the test thread. Anything
            // else sets misdelivered, which TearDown reports. The handles are kept in
            // subscriptions so delivery keeps going for the whole test.
            subscriptions.push_back(backend->subscribe(event, [this, event] {
                if (!insideExecutor || std::this_thread::get_id() != testThread) misdelivered = true;
                log.push_back(event);
            }));
        }
        return backend;
    }

    // Runs the Qt event loop and the executor until `count` events arrived.
    bool waitForEvents(std::size_t count) {
        const QDeadlineTimer deadline(10000);
        // Each round runs the Qt event loop for 10 ms so D-Bus messages are dispatched, then
        // drains the main executor, where the backend is expected to post its handlers. The whole
        // wait is capped at 10 s.
        while (log.size() < count && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
            // insideExecutor is true only during runUntilIdle, so a handler called straight from a
            // D-Bus slot would be flagged.
            insideExecutor = true;
            runtime.ui.runUntilIdle();
            insideExecutor = false;
        }
        return log.size() >= count;
    }

    // Performs `step`, then waits until the log has one more event.
    void step(const std::function<void()>& action) {
        // Only one more event is awaited. A step that brings two still passes here, but the extra
        // event shows up in the test's final log comparison.
        const std::size_t before = log.size();
        action();
        // An ASSERT in a helper returns only from step(), so the test body runs on and fails on
        // its log comparison.
        ASSERT_TRUE(waitForEvents(before + 1)) << "no event after step " << before + 1;
    }

    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the mocks are still on the
        // bus here.
        EXPECT_FALSE(misdelivered) << "a handler ran outside the main executor or off the test thread";
    }

    TestRuntime runtime;
    // Taken when the fixture is built, which gtest does on the thread that runs the test body.
    const std::thread::id testThread = std::this_thread::get_id();
    // The mocks are declared after runtime, so they are destroyed before it. Each destructor waits
    // for its name to leave the bus before the next test starts.
    std::unique_ptr<DBusMock> logind;
    std::unique_ptr<DBusMock> screenSaver;
    std::unique_ptr<DBusMock> mutter;
    QString screenSaverPath;
    QString screenSaverInterface;
    std::vector<Subscription> subscriptions;
    std::vector<SessionEvent> log;
    bool insideExecutor = false;
    bool misdelivered = false;
};

TEST_F(DBusSessionEventsTest, LockUnlockSleepAndWakeArriveOnceInOrder) {
    startLogind();
    auto backend = makeBackend();
    // ASSERT here because the steps that follow only make sense with logind as the lock source.
    ASSERT_EQ(backend->lockSource(), LockSource::logind);
    EXPECT_EQ(backend->sessionPath(), sessionPath("c1").toStdString());

    step([&] { setLockedHint("c1", true); });
    step([&] { setLockedHint("c1", false); });
    step([&] { prepareForSleep(true); });
    step([&] { prepareForSleep(false); });
    step([&] { setLockedHint("c1", true); });  // a later event on the same bus: nothing came twice

    EXPECT_EQ(log, (std::vector<SessionEvent>{E::screenLocked, E::screenUnlocked, E::willSleep, E::didWake,
                                              E::screenLocked}));
}

TEST_F(DBusSessionEventsTest, TheLockQueryFollowsLockedHintFromAnyThread) {
    startLogind();
    auto backend = makeBackend();
    // A session the mock has just added is not yet locked.
    EXPECT_FALSE(lockedNow(*backend));
    // No event is awaited before asking again. The query must read true as soon as the mock has
    // answered SetLockedHint.
    setLockedHint("c1", true);
    EXPECT_TRUE(lockedNow(*backend));
    bool fromAnotherThread = false;
    std::thread typing([&] { fromAnotherThread = backend->isScreenLocked(); });  // no allowance needed there
    typing.join();
    EXPECT_TRUE(fromAnotherThread);
    setLockedHint("c1", false);
    EXPECT_FALSE(lockedNow(*backend));
}

TEST_F(DBusSessionEventsTest, TheNamedSessionComesBeforeTheProcessSession) {
    startLogind();
    addSession("c2");
    DBusSessionEventsConfig config;
    // The mock's GetSessionByPID still answers c1, so only the named id can pick c2.
    config.sessionId = "c2";
    auto backend = makeBackend(config);
    EXPECT_EQ(backend->sessionPath(), sessionPath("c2").toStdString());
    // Locking the process's session c1 must not show through a backend that follows c2.
    setLockedHint("c1", true);
    EXPECT_FALSE(lockedNow(*backend));
    setLockedHint("c2", true);
    EXPECT_TRUE(lockedNow(*backend));
}

TEST_F(DBusSessionEventsTest, XdgSessionIdNamesTheSessionWhenNoneIsGiven) {
    startLogind();
    addSession("c2");
    ::setenv("XDG_SESSION_ID", "c2", 1);
    DBusSessionEventsConfig config;
    // Built directly rather than through makeBackend, so sessionId stays unset.
    auto backend = std::make_unique<DBusSessionEvents>(config);
    ::unsetenv("XDG_SESSION_ID");
    EXPECT_EQ(backend->sessionPath(), sessionPath("c2").toStdString());
}

TEST_F(DBusSessionEventsTest, AnUnknownNamedSessionFallsBackToTheProcessSession) {
    startLogind();
    DBusSessionEventsConfig config;
    config.sessionId = "gone";  // the mock answers a path for it, but no such session is there
    auto backend = makeBackend(config);
    EXPECT_EQ(backend->sessionPath(), sessionPath("c1").toStdString());
}

TEST_F(DBusSessionEventsTest, WithoutAProcessSessionTheUsersGraphicalSessionIsFollowed) {
    startLogind(/*withSession=*/true, /*byPid=*/false);
    addSession("c2");
    // The User's Display property is a (so) structure holding the session id and its path. It is
    // wrapped in a QDBusVariant because Properties.Set takes a variant.
    QDBusArgument display;
    display.beginStructure();
    display << QStringLiteral("c2") << QDBusObjectPath(sessionPath("c2"));
    display.endStructure();
    logind->call("/org/freedesktop/login1/user/1000", "org.freedesktop.DBus.Properties", "Set",
                 {"org.freedesktop.login1.User", "Display", QVariant::fromValue(QDBusVariant(QVariant::fromValue(display)))});
    DBusSessionEventsConfig config;
    // With uid 1000 the backend can reach the user object through the GetUser answer added in
    // startLogind, "/org/freedesktop/login1/user/1000".
    config.uid = 1000;
    auto backend = makeBackend(config);
    ASSERT_EQ(backend->lockSource(), LockSource::logind);
    EXPECT_EQ(backend->sessionPath(), sessionPath("c2").toStdString());
}

TEST_F(DBusSessionEventsTest, AMissingSessionReadsAsNotLockedAndGivesNoLocks) {
    startLogind(/*withSession=*/false, /*byPid=*/false);
    DBusSessionEventsConfig config;
    config.uid = 1000;
    auto backend = makeBackend(config);
    // With no session and no screen saver mock on the session bus, no source can answer lock
    // questions.
    EXPECT_EQ(backend->lockSource(), LockSource::none);
    EXPECT_EQ(backend->sessionPath(), std::nullopt);
    EXPECT_FALSE(lockedNow(*backend));
    step([&] { prepareForSleep(true); });  // sleep and wake still arrive
    EXPECT_EQ(log, (std::vector<SessionEvent>{E::willSleep}));
}

TEST_F(DBusSessionEventsTest, BusesThatAreNotThereReadAsNotLocked) {
    DBusSessionEventsConfig config;
    // Addresses where no bus listens, so both connections fail.
    config.systemBusAddress = "unix:path=/nonexistent/orvanta-system-bus";
    config.sessionBusAddress = "unix:path=/nonexistent/orvanta-session-bus";
    auto backend = makeBackend(config);
    EXPECT_EQ(backend->lockSource(), LockSource::none);
    EXPECT_FALSE(lockedNow(*backend));
    // One drain with no waiting: with no buses, nothing could have been posted.
    runtime.ui.runUntilIdle();
    EXPECT_TRUE(log.empty());
}

TEST_F(DBusSessionEventsTest, WithBothSourcesALockArrivesOnceFromLogind) {
    startLogind();
    startGnomeScreenSaver();
    startMutter(0);
    auto backend = makeBackend();
    // When both are present, logind is preferred over the GNOME screen saver.
    ASSERT_EQ(backend->lockSource(), LockSource::logind);

    // GNOME locks: the shell raises its shield (ActiveChanged) and sets the hint.
    step([&] {
        // Both signals go in one step that waits for a single event. The final log proves that
        // screenLocked came once, not once from each source.
        setScreenSaverActive(true);
        setLockedHint("c1", true);
    });
    // Not awaited: 3 → 0 in the next step brings the screensWoke that step waits for.
    setPowerSaveMode(3);
    step([&] { setPowerSaveMode(0); });  // a later event on the screen saver's bus
    // The screen saver stops while the session stays locked, then the unlock.
    step([&] { setScreenSaverActive(false); });
    step([&] { setLockedHint("c1", false); });
    // A screen saver stopping after the unlock is no wake.
    setScreenSaverActive(true);
    setScreenSaverActive(false);
    setPowerSaveMode(3);
    step([&] { setPowerSaveMode(0); });

    // Trace: lock, 3 → 0 wake, screen saver stopped, unlock, and a second 3 → 0 wake.
    EXPECT_EQ(log, (std::vector<SessionEvent>{E::screenLocked, E::screensWoke, E::screensaverStopped,
                                              E::screenUnlocked, E::screensWoke}));
}

TEST_F(DBusSessionEventsTest, WithoutALockHintTheGnomeScreenSaverLocks) {
    startLogind(/*withSession=*/false, /*byPid=*/false);
    startGnomeScreenSaver();
    startMutter(0);
    DBusSessionEventsConfig config;
    config.uid = 1000;
    auto backend = makeBackend(config);
    // With no session and no byPid, logind gives no lock hint, so the GNOME screen saver becomes
    // the lock source.
    ASSERT_EQ(backend->lockSource(), LockSource::gnomeScreenSaver);

    EXPECT_FALSE(lockedNow(*backend));
    step([&] { setScreenSaverActive(true); });
    EXPECT_TRUE(lockedNow(*backend));
    step([&] { setScreenSaverActive(false); });  // the unlock, and nothing else
    EXPECT_FALSE(lockedNow(*backend));
    // 1 → 0 also counts as screens waking, not only 3 → 0.
    setPowerSaveMode(1);
    step([&] { setPowerSaveMode(0); });

    EXPECT_EQ(log, (std::vector<SessionEvent>{E::screenLocked, E::screenUnlocked, E::screensWoke}));
}

TEST_F(DBusSessionEventsTest, WithoutLogindTheFreedesktopScreenSaverLocks) {
    startFreedesktopScreenSaver();
    auto backend = makeBackend();
    // No logind mock is running, so only the freedesktop screen saver can serve locks.
    ASSERT_EQ(backend->lockSource(), LockSource::freedesktopScreenSaver);
    step([&] { setScreenSaverActive(true); });
    EXPECT_TRUE(lockedNow(*backend));
    step([&] { setScreenSaverActive(false); });
    EXPECT_EQ(log, (std::vector<SessionEvent>{E::screenLocked, E::screenUnlocked}));
}

TEST_F(DBusSessionEventsTest, AScreenSaverThatDoesNotAnswerInTimeReadsAsNotLocked) {
    screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
    screenSaver = std::make_unique<DBusMock>(
        Bus::session, QStringList{screenSaverInterface, screenSaverPath, screenSaverInterface}, screenSaverInterface);
    screenSaver->call(screenSaverPath, DBusMock::mockInterface, "AddMethod",
                      {screenSaverInterface, "GetActive", "", "b", "time.sleep(0.5); ret = True"});
    DBusSessionEventsConfig config;
    config.callTimeout = 50ms;
    auto backend = makeBackend(config);
    ASSERT_EQ(backend->lockSource(), LockSource::freedesktopScreenSaver);
    EXPECT_FALSE(lockedNow(*backend));  // it would say locked, but too late
}

TEST_F(DBusSessionEventsTest, DisplaysComingBackOnAreOneScreensWoke) {
    startLogind();
    // Starting at 3 makes the first step's 3 → 0 a wake.
    startMutter(3);
    auto backend = makeBackend();
    step([&] { setPowerSaveMode(0); });
    setPowerSaveMode(0);  // no change: nothing
    setPowerSaveMode(1);
    step([&] { setPowerSaveMode(0); });
    EXPECT_EQ(log, (std::vector<SessionEvent>{E::screensWoke, E::screensWoke}));
}

TEST_F(DBusSessionEventsTest, UnderTheApplicationsQtExecutorHandlersRunOnTheEventLoopInOrder) {
    startLogind();
    QtExecutor executor;  // as main() runs it: posted work runs from the Qt event loop
    // From here, posted handlers run only through QtExecutor. runtime.ui is put back below so the
    // other tests and teardown use it.
    installMainExecutor(&executor);
    std::vector<SessionEvent> heard;
    bool offLoop = false;
    {
        DBusSessionEventsConfig config;
        config.sessionId = "";
        DBusSessionEvents backend(config);
        std::vector<Subscription> kept;
        for (E event : {E::screenLocked, E::screenUnlocked, E::willSleep, E::didWake}) {
            kept.push_back(backend.subscribe(event, [&, event] {
                if (!executor.runsOnThisThread()) offLoop = true;
                heard.push_back(event);
            }));
        }
        // Four changes are sent without waiting between them. heard must keep the bus order
        // through the Qt executor.
        setLockedHint("c1", true);
        prepareForSleep(true);
        prepareForSleep(false);
        setLockedHint("c1", false);
        const QDeadlineTimer deadline(10000);
        // Only the Qt event loop runs here and runtime.ui is never drained, so the handlers can
        // run only through QtExecutor.
        while (heard.size() < 4 && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    installMainExecutor(&runtime.ui);
    EXPECT_FALSE(offLoop);
    EXPECT_EQ(heard, (std::vector<SessionEvent>{E::screenLocked, E::willSleep, E::didWake, E::screenUnlocked}));
}

TEST_F(DBusSessionEventsTest, ADroppedSubscriptionHearsNothingMore) {
    startLogind();
    auto backend = makeBackend();
    int locks = 0;
    // extra is separate from the fixture's subscriptions; step() still waits on the fixture's log.
    Subscription extra = backend->subscribe(E::screenLocked, [&] { ++locks; });
    step([&] { setLockedHint("c1", true); });
    extra.reset();
    step([&] { setLockedHint("c1", false); });
    // Had extra still been heard, this lock would have made locks 2.
    step([&] { setLockedHint("c1", true); });
    EXPECT_EQ(locks, 1);
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    // QDBus, QEventLoop and QTimer need the application object, so it is built before any test
    // runs.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
