// The uinput virtual keyboard: creating it, and writing strokes to it.
#include "platform/linux/input/uinput_keyboard_event_poster.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/linux/input/uinput_events.h"
#include "platform/linux/input/xkb_keyboard_event_source.h"

namespace orvanta {

namespace {

class UinputSource final : public XkbKeyboardEventSource {
public:
    UinputSource(libevdev_uinput* device, const XkbKeyResolver& resolver)
        : XkbKeyboardEventSource(resolver), device_(device) {}

    void post(const KeyEvent& event) override {
        // A failed write cannot be taken back; the strokes after it are
        // still written so that no key is left held down.
        for (const UinputEvent& e : uinputEventsFor(event.strokes)) {
            libevdev_uinput_write_event(device_, e.type, e.code, e.value);
        }
    }

private:
    libevdev_uinput* device_;
};

struct EvdevRelease {
    void operator()(libevdev* device) const { libevdev_free(device); }
};

}  // namespace

std::optional<XkbLayoutNames> uinputLayoutNames(const std::optional<XkbLayoutNames>& setting,
                                                bool environmentNamesLayout, const std::string& keyboardDefaultsPath) {
    if (setting) return setting;
    if (environmentNamesLayout) return std::nullopt;
    return readKeyboardDefaults(keyboardDefaultsPath);
}

bool UinputKeyboardEventPoster::isAvailable(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<UinputKeyboardEventPoster> UinputKeyboardEventPoster::open(const UinputKeyboardConfig& config) {
    const char* environmentLayout = std::getenv("XKB_DEFAULT_LAYOUT");
    const XkbKeymapPtr keymap = compileKeymap(uinputLayoutNames(
        config.layout, environmentLayout != nullptr && *environmentLayout != '\0', config.keyboardDefaultsPath));
    if (!keymap) return nullptr;
    XkbKeyResolver resolver(keymap.get(), {}, XkbKeyResolver::uinputKeycodes);

    const std::unique_ptr<libevdev, EvdevRelease> prototype(libevdev_new());
    if (!prototype) return nullptr;
    libevdev_set_name(prototype.get(), "Orvanta virtual keyboard");
    libevdev_set_id_bustype(prototype.get(), BUS_VIRTUAL);
    libevdev_enable_event_type(prototype.get(), EV_KEY);
    for (unsigned code = firstUinputKey; code <= lastUinputKey; ++code) {
        libevdev_enable_event_code(prototype.get(), EV_KEY, code, nullptr);
    }

    const int fd = ::open(config.devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    libevdev_uinput* device = nullptr;
    if (libevdev_uinput_create_from_device(prototype.get(), fd, &device) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<UinputKeyboardEventPoster>(new UinputKeyboardEventPoster(fd, device, std::move(resolver)));
}

UinputKeyboardEventPoster::UinputKeyboardEventPoster(int fd, libevdev_uinput* device, XkbKeyResolver resolver)
    : fd_(fd), device_(device), resolver_(std::move(resolver)) {}

UinputKeyboardEventPoster::~UinputKeyboardEventPoster() {
    libevdev_uinput_destroy(device_);
    ::close(fd_);
}

std::unique_ptr<KeyboardEventSource> UinputKeyboardEventPoster::createSource() {
    return std::make_unique<UinputSource>(device_, resolver_);
}

void UinputKeyboardEventPoster::sleep(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace orvanta
