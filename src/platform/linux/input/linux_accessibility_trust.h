// Whether Orvanta may post keyboard events on this Linux session.
//
// Orvanta types through one of two keyboard backends: the kernel's uinput
// device, which works under Wayland and X11 and needs /dev/uinput to be
// writable by the user, or, in an X11 session, the XTEST extension of the X
// server. The permission counts as granted when one of them can be used. No
// dialog can grant it: `requestTrust` prints what an administrator runs once
// (a udev rule that gives the user at the seat /dev/uinput, and the module
// loaded at every boot); the application shows the same commands in a window.
//
//   LinuxAccessibilityTrust trust;                  // the real device and display
//   services.setAccessibility(trust);               // for the keystroke injector
//   auto session = SessionController::create(trust);
//
// Any thread. Each check opens and closes what it tests; nothing is cached,
// since a udev rule can take effect while Orvanta runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/accessibility_trust.h"

namespace orvanta {

struct LinuxAccessibilityConfig {
    std::string uinputPath = "/dev/uinput";
    // The X display (empty: none) and the session type; read from DISPLAY and
    // XDG_SESSION_TYPE when absent.
    std::optional<std::string> display;
    std::optional<std::string> sessionType;
    // Where requestTrust writes its instructions (standard error by default).
    std::function<void(const std::string&)> print;
};

class LinuxAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit LinuxAccessibilityTrust(LinuxAccessibilityConfig config = {});

    bool isTrusted() const override;
    bool requestTrust() override;

    bool uinputWritable() const;
    // True when the session is X11 (not Wayland) and its server offers XTEST.
    bool x11TestAvailable() const;

    // The instructions requestTrust prints.
    static std::string grantInstructions(const std::string& uinputPath);
    // The shell commands, run once as root, that give the user at the seat
    // /dev/uinput now and after every boot; and those that take it back at
    // once (deleting the rule alone leaves the granted access until a restart).
    static std::vector<std::string> grantCommands();
    static std::vector<std::string> revokeCommands();

private:
    LinuxAccessibilityConfig config_;
};

// Whether an X11 display may carry the typed keys: a Wayland session's
// Xwayland server offers XTEST too, but its events reach only X clients.
bool isX11Session(const std::optional<std::string>& sessionType, const std::optional<std::string>& display);

}  // namespace orvanta
