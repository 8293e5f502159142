// The system's X11 keyboard from a python3-dbusmock stand-in for
// systemd-localed on the private system bus (run_with_session_buses.sh).
#include "platform/linux/session/localed_keyboard.h"

#include <gtest/gtest.h>

#include <QVariantMap>
#include <chrono>

#include "dbus_mock.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::DBusMock;

const QString locale1 = QStringLiteral("org.freedesktop.locale1");
const QString locale1Path = QStringLiteral("/org/freedesktop/locale1");

// A localed whose locale1 object has `properties`.
class LocaledStandIn {
public:
    // The mock lives exactly as long as this object, so each test's localed is gone when the test
    // ends, and a test that makes none sees no localed at all.
    explicit LocaledStandIn(const QVariantMap& properties)
        : mock_(DBusMock::Bus::system, {locale1, locale1Path, locale1}, locale1) {
        // AddProperties on the mock interface attaches the given map to the locale1 interface of
        // the object, as localed's own properties.
        mock_.call(locale1Path, DBusMock::mockInterface, QStringLiteral("AddProperties"), {locale1, properties});
    }

private:
    DBusMock mock_;
};

TEST(LocaledKeyboardTest, TheX11KeyboardPropertiesAreRead) {
    const LocaledStandIn localed({{"X11Layout", "de,us"},
                                  {"X11Model", "pc105"},
                                  {"X11Variant", "nodeadkeys,"},
                                  {"X11Options", "grp:alt_shift_toggle"},
                                  {"VConsoleKeymap", "de-latin1"}});
    // VConsoleKeymap is set but missing from the expected value, so only the four X11 fields are
    // read, each as given, including the trailing comma of the variant.
    EXPECT_EQ(readLocaledKeyboard(2s), (LocaledKeyboard{"de,us", "pc105", "nodeadkeys,", "grp:alt_shift_toggle"}));
}

TEST(LocaledKeyboardTest, NoLayoutGivesNothing) {
    // An empty layout alone gives nullopt, even with the model set.
    const LocaledStandIn empty({{"X11Layout", ""}, {"X11Model", "pc105"}, {"X11Variant", ""}, {"X11Options", ""}});
    EXPECT_EQ(readLocaledKeyboard(2s), std::nullopt);
}

TEST(LocaledKeyboardTest, ALayoutOfAnotherTypeGivesNothing) {
    // An integer where a string belongs gives nullopt rather than a converted value.
    const LocaledStandIn odd({{"X11Layout", 7}});
    EXPECT_EQ(readLocaledKeyboard(2s), std::nullopt);
}

TEST(LocaledKeyboardTest, WithoutLocaledNothingIsRead) { EXPECT_EQ(readLocaledKeyboard(2s), std::nullopt); }

}  // namespace
}  // namespace orvanta
