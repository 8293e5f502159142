// The tray icon on a real X server (Xvfb) and a private session bus whose
// org.kde.StatusNotifierWatcher is a python3-dbusmock: the icon registers as
// a StatusNotifierItem, shows the image at the opacity set, and a click
// (the host's Activate call) reaches the application.
//
// Run by run_with_xvfb.sh and run_with_session_buses.sh (see CMakeLists.txt).
#include "app/tray_icon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QImage>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "dbus_mock.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using testing::DBusMock;

// The watcher is addressed by one string as both bus name and interface, so watcherName fills both
// roles in the calls below.
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// Turns this thread's event loop in slices of up to 20 ms, with 5 ms sleeps between them, until
// done() holds. It gives up with false after 10 s. done() is checked before each turn, so a
// condition that already holds returns true without processing any events.
bool pumpUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Reads one property through org.freedesktop.DBus.Properties.Get. If no answer comes within
// pumpUntil's 10 s, or the reply is an error or has no arguments, it returns an invalid QVariant.
// Callers then see an empty list or a value that does not convert.
QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({interface, name});
    // Asked without blocking: the item answers from this thread's event loop.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(get, 5000);
    if (!pumpUntil([&] { return pending.isFinished(); })) return {};
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get wraps the value in a D-Bus variant, so the first reply argument is unwrapped once to
    // reach the property itself.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The largest alpha value in each image of the item's IconPixmap (ARGB32, big-endian).
std::vector<int> iconAlphas(const QString& service) {
    std::vector<int> result;
    const QVariant value = property(service, QStringLiteral("/StatusNotifierItem"), itemInterface,
                                    QStringLiteral("IconPixmap"));
    // A failed or missing read gives an empty vector, which the test treats as no icon published.
    if (!value.canConvert<QDBusArgument>()) return result;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        // Each array element is a structure of width, height and pixel bytes. The width and height
        // are read only to move past them.
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        int alpha = 0;
        // In big-endian ARGB32 the alpha is the first byte of every four, so i steps by 4 from 0.
        // The i + 3 bound skips a trailing partial pixel.
        for (qsizetype i = 0; i + 3 < bytes.size(); i += 4) alpha = std::max(alpha, int(static_cast<uchar>(bytes[i])));
        result.push_back(alpha);
    }
    argument.endArray();
    return result;
}

class TrayIconSniTest : public ::testing::Test {
protected:
    // Sets up the single QApplication for the suite on the xcb platform, using the display named
    // by ORVANTA_TEST_DISPLAY. The environment is changed before the QApplication is constructed,
    // because Qt chooses its platform plugin at construction.
    static void SetUpTestSuite() {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", qgetenv("ORVANTA_TEST_DISPLAY"));
        qunsetenv("QT_QPA_PLATFORMTHEME");
        qunsetenv("XDG_CURRENT_DESKTOP");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of this function.
        static int argc = 1;
        static char name[] = "tray_icon_sni_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
        // The watcher must be there before the first tray icon looks for it.
        watcher = new DBusMock(DBusMock::Bus::session, {watcherName, watcherPath, watcherName}, watcherName);
        // Gives the mock the three properties a tray icon reads. The item list starts empty, so
        // registeredItems() stays empty until the icon calls RegisterStatusNotifierItem.
        watcher->call(watcherPath, DBusMock::mockInterface, QStringLiteral("AddProperties"),
                      {watcherName, QVariantMap{{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                                                {QStringLiteral("ProtocolVersion"), 0},
                                                {QStringLiteral("RegisteredStatusNotifierItems"), QStringList{}}}});
        // Each registration is kept in RegisteredStatusNotifierItems, as a real watcher does.
        watcher->call(watcherPath, DBusMock::mockInterface, QStringLiteral("AddMethod"),
                      {watcherName, QStringLiteral("RegisterStatusNotifierItem"), QStringLiteral("s"), QString(),
                       QStringLiteral("items = self.Get('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems'); "
                                      "self.Set('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems', "
                                      "dbus.Array(list(items) + [args[0]], signature='s'))")});
    }
    static void TearDownTestSuite() {
        delete watcher;
        watcher = nullptr;
    }

    // Uses the same non-blocking Get as the other reads. An unanswered or failed read gives an
    // empty list, which pumpUntil treats as not registered yet.
    static QStringList registeredItems() {
        return property(watcherName, watcherPath, watcherName, QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
    }

    // Shared by every test in the suite, so the application and the watcher outlive each test's
    // TrayIcon.
    inline static QApplication* application = nullptr;
    inline static DBusMock* watcher = nullptr;
};

TEST_F(TrayIconSniTest, RegistersWithTheWatcherShowsTheOpacityAndReportsClicks) {
    testing::TestEnvironment env;
    int clicks = 0;
    TrayIcon tray(QImage(ORVANTA_RESOURCE_DIR "/MenuBarIcon.png"), [&] { ++clicks; });
    // The opacity is set before show, so the first pixmap the item publishes is already dimmed:
    // 0.55 × 255 = 140.25, which is expected as 140.
    tray.setOpacity(0.55);
    tray.show();

    // Registration happens over the bus after show returns, so the list is polled rather than read
    // once.
    ASSERT_TRUE(pumpUntil([] { return !registeredItems().isEmpty(); })) << "the icon never registered";
    const QStringList items = registeredItems();
    // A second entry would mean the icon registered more than once.
    ASSERT_EQ(items.size(), 1);
    const QString item = items.first();
    EXPECT_TRUE(tray.isVisible());

    // The entry taken from the watcher's list is the item's bus name. Its icon is read from the
    // /StatusNotifierItem object on that name.
    std::vector<int> alphas = iconAlphas(item);
    ASSERT_FALSE(alphas.empty());
    // The tolerance of 2 allows for rounding in the premultiplied image data.
    for (int alpha : alphas) EXPECT_NEAR(alpha, 140, 2) << "the dimmed icon";
    tray.setOpacity(1.0);
    // The pixmap is read again on each turn, because the new image reaches the bus only after the
    // event loop has run. Only the first image is checked.
    ASSERT_TRUE(pumpUntil([&] {
        alphas = iconAlphas(item);
        return !alphas.empty() && alphas.front() == 255;
    })) << "the item shows the icon at full strength once set";

    // The host's click on the item.
    QDBusMessage activate = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"), itemInterface,
                                                           QStringLiteral("Activate"));
    // Activate takes a click position as two ints.
    activate.setArguments({10, 10});
    // Sent without waiting for the reply, because the item answers from this same thread's event
    // loop.
    QDBusConnection::sessionBus().asyncCall(activate);
    // The click counter changes only once the call has been dispatched to the item, so this waits
    // for it.
    EXPECT_TRUE(pumpUntil([&] { return clicks == 1; })) << "the click did not reach the application";
}

}  // namespace
}  // namespace orvanta
