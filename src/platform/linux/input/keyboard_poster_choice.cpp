// uinput first, else XTEST on X11.
#include "platform/linux/input/keyboard_poster_choice.h"

namespace orvanta {

std::unique_ptr<KeyboardEventPoster> chooseKeyboardEventPoster(const KeyboardBackendConfig& config) {
    if (UinputKeyboardEventPoster::isAvailable(config.uinput.devicePath)) {
        if (std::unique_ptr<UinputKeyboardEventPoster> uinput = UinputKeyboardEventPoster::open(config.uinput)) {
            return uinput;
        }
    }
    if (XTestKeyboardEventPoster::isAvailable(config.xtest)) {
        return std::make_unique<XTestKeyboardEventPoster>(config.xtest);
    }
    return nullptr;
}

}  // namespace orvanta
