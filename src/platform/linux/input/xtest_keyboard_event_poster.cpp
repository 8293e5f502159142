// XTEST key events on a connection of their own, with the layout read from
// the server.
#include "platform/linux/input/xtest_keyboard_event_poster.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <thread>

#include "platform/linux/input/linux_accessibility_trust.h"
#include "platform/linux/input/xkb_keyboard_event_source.h"
#include "platform/linux/input/xkb_keymap.h"

namespace orvanta {

namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

class XTestSource final : public XkbKeyboardEventSource {
public:
    // The server tells its lock state, so it is always known.
    XTestSource(DisplayPtr display, XkbKeyResolver resolver)
        : XkbKeyboardEventSource(std::move(resolver), true), display_(std::move(display)) {}

    void post(const KeyEvent& event) override {
        for (const KeyStroke& stroke : event.strokes) {
            XTestFakeKeyEvent(display_.get(), stroke.keycode, stroke.pressed ? True : False, CurrentTime);
        }
        // Wait until the server has taken them, so that the pause after an
        // event starts when the event is in.
        XSync(display_.get(), False);
    }

private:
    DisplayPtr display_;
};

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

XTestKeyboardConfig completed(XTestKeyboardConfig config) {
    if (!config.display) config.display = environment("DISPLAY");
    if (!config.sessionType) config.sessionType = environment("XDG_SESSION_TYPE");
    return config;
}

DisplayPtr openWithXTest(const XTestKeyboardConfig& config) {
    if (!isX11Session(config.sessionType, config.display)) return nullptr;
    DisplayPtr display(XOpenDisplay(config.display->c_str()));
    if (!display) return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) return nullptr;
    return display;
}

}  // namespace

XTestKeyboardEventPoster::XTestKeyboardEventPoster(XTestKeyboardConfig config) : config_(completed(std::move(config))) {}

bool XTestKeyboardEventPoster::isAvailable(XTestKeyboardConfig config) {
    return openWithXTest(completed(std::move(config))) != nullptr;
}

std::unique_ptr<KeyboardEventSource> XTestKeyboardEventPoster::doCreateSource() {
    DisplayPtr display = openWithXTest(config_);
    if (!display) return nullptr;

    xcb_connection_t* connection = XGetXCBConnection(display.get());
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        return nullptr;
    }
    const std::int32_t keyboard = xkb_x11_get_core_keyboard_device_id(connection);
    if (keyboard < 0) return nullptr;
    const XkbContextPtr context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) return nullptr;
    const XkbKeymapPtr keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection, keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return nullptr;
    const XkbStatePtr state(xkb_x11_state_new_from_device(keymap.get(), connection, keyboard));
    if (!state) return nullptr;

    const XkbLockState locks{xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED),
                             xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE)};
    XkbKeyResolver resolver(keymap.get(), locks, XkbKeyResolver::x11Keycodes);
    return std::make_unique<XTestSource>(std::move(display), std::move(resolver));
}

void XTestKeyboardEventPoster::doSleep(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace orvanta
