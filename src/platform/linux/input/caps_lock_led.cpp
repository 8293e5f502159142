// Reading the virtual keyboard's Caps Lock LED from sysfs or its event node.
#include "platform/linux/input/caps_lock_led.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace orvanta {

namespace {

// Closes the descriptor when the reading is done.
class Descriptor {
public:
    // A negative descriptor, from a failed open, is held but never closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Never blocks, never follows a link at the last step; a FIFO planted in
// its place answers nothing.
int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW); }

}  // namespace

// Example: syspath /sys/devices/virtual/input/input7 reads
// /sys/devices/virtual/input/input7/input7::capslock/brightness. A syspath ending in a separator
// has an empty file name and gives nothing.
std::optional<bool> capsLockLedFromSysfs(const std::string& syspath) {
    if (syspath.empty()) return std::nullopt;
    const std::filesystem::path device(syspath);
    const std::string name = device.filename().string();  // inputN
    if (name.empty()) return std::nullopt;
    const Descriptor file(openForReading((device / (name + "::capslock") / "brightness").string()));
    if (file.get() < 0) return std::nullopt;
    std::array<char, 16> text{};
    const ssize_t length = ::read(file.get(), text.data(), text.size());
    // Only the first character is looked at: any leading digit other than '0' counts as on, and a
    // non-digit or empty read gives nothing.
    if (length <= 0 || text[0] < '0' || text[0] > '9') return std::nullopt;
    return text[0] != '0';
}

std::optional<bool> capsLockLedFromEventNode(const std::string& devnode) {
    if (devnode.empty()) return std::nullopt;
    const Descriptor node(openForReading(devnode));
    if (node.get() < 0) return std::nullopt;
    // One bit per LED from 0 through LED_MAX, rounded up to whole bytes.
    std::array<unsigned char, (LED_MAX + 8) / 8> leds{};
    // A node that is not an input device fails the ioctl, which gives nothing rather than off.
    if (::ioctl(node.get(), EVIOCGLED(leds.size()), leds.data()) < 0) return std::nullopt;
    // The Caps Lock bit is bit LED_CAPSL % 8 of byte LED_CAPSL / 8 in the kernel's bitmap.
    return (leds[LED_CAPSL / 8] & (1u << (LED_CAPSL % 8))) != 0;
}

CapsLockState readCapsLockLed(const std::string& syspath, const std::string& devnode) {
    std::optional<bool> led = capsLockLedFromSysfs(syspath);
    if (!led) led = capsLockLedFromEventNode(devnode);
    if (!led) return CapsLockState::unknown;
    return *led ? CapsLockState::on : CapsLockState::off;
}

XkbLockState lockStateFor(xkb_keymap* keymap, CapsLockState caps) {
    XkbLockState locks;
    // Unknown is resolved like off, so no modifier is locked.
    if (caps != CapsLockState::on) return locks;
    const xkb_mod_index_t lock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CAPS);
    // The locked mask has one bit per modifier index; a keymap without a Caps Lock modifier leaves
    // nothing locked.
    if (lock != XKB_MOD_INVALID) locks.lockedModifiers = xkb_mod_mask_t{1} << lock;
    return locks;
}

}  // namespace orvanta
