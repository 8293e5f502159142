// The keyboard backend that follows the keyboard permission while Orvanta
// runs.
//
// Which backend can type depends on what the user may open, and that can
// change while Orvanta runs: a udev rule that gives the user /dev/uinput
// takes effect at once. So the backend is chosen again each time a typing
// sequence starts, by the same tests the keyboard permission makes
// (LinuxAccessibilityTrust): uinput when the device can be opened for
// writing, else XTEST in an X11 session, else none. A virtual keyboard that
// is still usable is kept, not made anew, so that the compositor already
// knows it; it is made as soon as the poster exists, for the same reason.
//
//   SwitchingKeyboardEventPoster keyboard(std::make_unique<LinuxKeyboardBackends>(config));
//   services.setKeyboard(&keyboard);
//   ...
//   auto source = keyboard.createSource();   // through whatever is usable now; nullptr: none is
//
// A source keeps the backend that made it alive until it goes, even if a
// later sequence switches to another. Any thread; sources are opened one at
// a time.
#pragma once

#include <memory>
#include <mutex>

#include "platform/input/keyboard_event_poster.h"

namespace orvanta {

enum class KeyboardBackend { none, uinput, xtest };

// The backends a switch chooses from: whether each can be used now, and
// opening it (nullptr when that fails after all).
class KeyboardBackends {
public:
    virtual ~KeyboardBackends() = default;

    virtual bool uinputUsable() const = 0;
    virtual std::unique_ptr<KeyboardEventPoster> openUinput() = 0;
    virtual bool xtestUsable() const = 0;
    virtual std::unique_ptr<KeyboardEventPoster> openXTest() = 0;
};

class SwitchingKeyboardEventPoster final : public KeyboardEventPoster {
public:
    // Chooses a backend at once.
    explicit SwitchingKeyboardEventPoster(std::unique_ptr<KeyboardBackends> backends);

    // The backend chosen last.
    KeyboardBackend backend() const;

private:
    // Chooses again, then opens a source through the choice; nullptr when
    // no backend can be used or the chosen one cannot open a source.
    std::unique_ptr<KeyboardEventSource> doCreateSource() override;
    // The chosen backend's pause (a plain sleep when none is chosen).
    void doSleep(std::chrono::microseconds duration) override;

    void chooseLocked();

    std::unique_ptr<KeyboardBackends> backends_;
    mutable std::mutex mutex_;
    KeyboardBackend chosen_ = KeyboardBackend::none;
    std::shared_ptr<KeyboardEventPoster> poster_;
};

}  // namespace orvanta
