// The keyboard-permission check on Linux: /dev/uinput, else XTEST on X11.
#include "platform/linux/input/linux_accessibility_trust.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orvanta {

namespace {

// The udev rule that gives the user at the seat the uinput device, and the
// file that loads its module at every boot.
constexpr const char* udevRuleFile = "/etc/udev/rules.d/70-orvanta-uinput.rules";
constexpr const char* moduleLoadFile = "/etc/modules-load.d/uinput.conf";
constexpr const char* staticNodeTagFile = "/run/udev/static_node-tags/uaccess/uinput";

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

bool isX11Session(const std::optional<std::string>& sessionType, const std::optional<std::string>& display) {
    if (!display || display->empty()) return false;
    return !sessionType || *sessionType != "wayland";
}

LinuxAccessibilityTrust::LinuxAccessibilityTrust(LinuxAccessibilityConfig config) : config_(std::move(config)) {
    if (!config_.display) config_.display = environment("DISPLAY");
    if (!config_.sessionType) config_.sessionType = environment("XDG_SESSION_TYPE");
    if (!config_.print) config_.print = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
}

bool LinuxAccessibilityTrust::uinputWritable() const {
    // Opening is the real test: access() would pass for root on a node that
    // is missing its driver.
    const int fd = ::open(config_.uinputPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool LinuxAccessibilityTrust::x11TestAvailable() const {
    if (!isX11Session(config_.sessionType, config_.display)) return false;
    Display* display = XOpenDisplay(config_.display->c_str());
    if (display == nullptr) return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    const bool present = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == True;
    XCloseDisplay(display);
    return present;
}

bool LinuxAccessibilityTrust::isTrusted() const { return uinputWritable() || x11TestAvailable(); }

bool LinuxAccessibilityTrust::requestTrust() {
    if (isTrusted()) return true;
    config_.print(grantInstructions(config_.uinputPath));
    return isTrusted();
}

std::vector<std::string> LinuxAccessibilityTrust::grantCommands() {
    return {
        "echo 'KERNEL==\"uinput\", SUBSYSTEM==\"misc\", OPTIONS+=\"static_node=uinput\", TAG+=\"uaccess\"' "
        "> " + std::string(udevRuleFile),
        "echo uinput > " + std::string(moduleLoadFile),
        "modprobe uinput && udevadm control --reload && udevadm trigger --name-match=uinput",
    };
}

std::vector<std::string> LinuxAccessibilityTrust::revokeCommands() {
    return {
        // The rule, the module's load at boot, and the node's entry among the
        // static nodes that logind gives the seat's user at every session
        // activation (udev made it from the rule's static_node option).
        "rm -f " + std::string(udevRuleFile) + " " + moduleLoadFile + " " + staticNodeTagFile,
        "udevadm control --reload",
        // udev keeps a tag it once gave a device until the device goes, and
        // logind grants every node so tagged at each activation: a remove
        // event drops the device's record with its tags, and the add event
        // after it records the device again under the rules now in force.
        "udevadm trigger --action=remove --name-match=uinput --settle && "
        "udevadm trigger --action=add --name-match=uinput --settle",
        // The access list already on the node stays; with an access list, the
        // group bits of chmod are its mask, so this ends every granted entry.
        "chmod 0600 /dev/uinput",
    };
}

std::string LinuxAccessibilityTrust::grantInstructions(const std::string& uinputPath) {
    std::string text = "Orvanta needs to type your password into the lock screen, which takes write access to " +
                       uinputPath +
                       ".\n"
                       "Give it to the user at the seat with a udev rule (once, as root):\n";
    for (const std::string& command : grantCommands()) text += "  " + command + "\n";
    text += "In an X11 session the XTEST extension of the X server serves as well.\n";
    return text;
}

}  // namespace orvanta
