// The descriptions of typing failures.
#include "unlock/keystroke_error.h"

namespace orvanta {

const char* KeystrokeError::what() const noexcept {
    switch (kind_) {
    case Kind::accessibilityNotGranted:
        return "Keyboard permission required. Give Orvanta write access to /dev/uinput (see the README), or use an "
               "X11 session.";
    case Kind::eventCreationFailed: return "Couldn't create key event for keystroke.";
    case Kind::aborted: return "Keystroke injection aborted: preconditions changed mid-typing.";
    }
    return "Unknown keystroke error.";
}

}  // namespace orvanta
