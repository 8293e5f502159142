// uinput first, else XTEST on X11: the real candidates of the switch.
#include "platform/linux/input/keyboard_poster_choice.h"

#include <utility>

namespace orvanta {

LinuxKeyboardBackends::LinuxKeyboardBackends(KeyboardBackendConfig config) : config_(std::move(config)) {}

bool LinuxKeyboardBackends::uinputUsable() const { return UinputKeyboardEventPoster::isAvailable(config_.uinput.devicePath); }

std::unique_ptr<KeyboardEventPoster> LinuxKeyboardBackends::openUinput() {
    return UinputKeyboardEventPoster::open(config_.uinput);
}

bool LinuxKeyboardBackends::xtestUsable() const { return XTestKeyboardEventPoster::isAvailable(config_.xtest); }

std::unique_ptr<KeyboardEventPoster> LinuxKeyboardBackends::openXTest() {
    return std::make_unique<XTestKeyboardEventPoster>(config_.xtest);
}

std::unique_ptr<SwitchingKeyboardEventPoster> makeKeyboardEventPoster(const KeyboardBackendConfig& config) {
    return std::make_unique<SwitchingKeyboardEventPoster>(std::make_unique<LinuxKeyboardBackends>(config));
}

}  // namespace orvanta
