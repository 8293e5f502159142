// localed's X11 keyboard properties in one GetAll call.
#include "platform/linux/session/localed_keyboard.h"

#include <QDBusConnection>

#include "platform/linux/session/dbus_names.h"
#include "platform/linux/session/dbus_queries.h"

namespace orvanta {

std::optional<LocaledKeyboard> readLocaledKeyboard(std::chrono::milliseconds timeout) {
    // One GetAll reads every property of localed's interface on the system bus; when no map comes
    // back, there is no keyboard.
    const auto properties = DBusQueries::allProperties(QDBusConnection::systemBus(), DBusNames::locale1Service,
                                                       DBusNames::locale1Path, DBusNames::locale1Interface, timeout);
    if (!properties) return std::nullopt;
    // A property that is missing or is not a string reads as an empty string, so a missing
    // X11Variant gives variant "".
    const auto text = [&](const char* name) {
        const QVariant value = properties->value(QString::fromLatin1(name));
        return value.typeId() == QMetaType::QString ? value.toString().toStdString() : std::string();
    };
    LocaledKeyboard keyboard{text("X11Layout"), text("X11Model"), text("X11Variant"), text("X11Options")};
    // Without a layout the result is nothing, even when a model, variant or options were read.
    if (keyboard.layout.empty()) return std::nullopt;
    return keyboard;
}

}  // namespace orvanta
