// The uinput virtual keyboard: creating it, and opening typing sequences on
// it with the session's layout and Caps Lock state.
#include "platform/linux/input/uinput_keyboard_event_poster.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/linux/input/caps_lock_led.h"
#include "platform/linux/input/uinput_event_source.h"

namespace orvanta {

namespace {

struct EvdevRelease {
    void operator()(libevdev* device) const { libevdev_free(device); }
};

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::chrono::steady_clock::duration settleTimeLeft(std::chrono::steady_clock::time_point created,
                                                   std::chrono::steady_clock::time_point now) {
    const auto left = created + uinputSettleTime - now;
    if (left <= std::chrono::steady_clock::duration::zero()) return std::chrono::steady_clock::duration::zero();
    return std::min<std::chrono::steady_clock::duration>(left, uinputSettleTime);
}

bool UinputKeyboardEventPoster::isAvailable(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<UinputKeyboardEventPoster> UinputKeyboardEventPoster::open(const UinputKeyboardConfig& config) {
    const std::unique_ptr<libevdev, EvdevRelease> prototype(libevdev_new());
    if (!prototype) return nullptr;
    libevdev_set_name(prototype.get(), "Orvanta virtual keyboard");
    libevdev_set_id_bustype(prototype.get(), BUS_VIRTUAL);
    libevdev_enable_event_type(prototype.get(), EV_KEY);
    for (unsigned code = firstUinputKey; code <= lastUinputKey; ++code) {
        libevdev_enable_event_code(prototype.get(), EV_KEY, code, nullptr);
    }
    // The Caps Lock LED, so that the compositor sets it and typing can read it back.
    libevdev_enable_event_type(prototype.get(), EV_LED);
    libevdev_enable_event_code(prototype.get(), EV_LED, LED_CAPSL, nullptr);

    const int fd = ::open(config.devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    libevdev_uinput* device = nullptr;
    if (libevdev_uinput_create_from_device(prototype.get(), fd, &device) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<UinputKeyboardEventPoster>(new UinputKeyboardEventPoster(fd, device, config));
}

UinputKeyboardEventPoster::UinputKeyboardEventPoster(int fd, libevdev_uinput* device, UinputKeyboardConfig config)
    : fd_(fd), device_(device), config_(std::move(config)), created_(std::chrono::steady_clock::now()) {}

UinputKeyboardEventPoster::~UinputKeyboardEventPoster() {
    libevdev_uinput_destroy(device_);
    ::close(fd_);
}

std::unique_ptr<KeyboardEventSource> UinputKeyboardEventPoster::doCreateSource() {
    // A new device gets its time to be picked up, and its LEDs set.
    std::this_thread::sleep_for(settleTimeLeft(created_, std::chrono::steady_clock::now()));

    const XkbKeymapPtr keymap = compileKeymap(config_.layout ? config_.layout : sessionLayoutNames(config_.layoutSources));
    if (!keymap) return nullptr;
    const CapsLockState caps = readCapsLockLed(textOrEmpty(libevdev_uinput_get_syspath(device_)),
                                               textOrEmpty(libevdev_uinput_get_devnode(device_)));
    libevdev_uinput* device = device_;
    return makeUinputEventSource(keymap.get(), caps, [device](const UinputEvents& events) {
        // A failed write cannot be taken back; the events after it are still
        // written so that no key is left held down.
        for (const UinputEvent& e : events) libevdev_uinput_write_event(device, e.type, e.code, e.value);
    });
}

void UinputKeyboardEventPoster::doSleep(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace orvanta
