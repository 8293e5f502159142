// The order in which the uinput path looks for the session's layout.
#include "platform/linux/input/keyboard_layout_sources.h"

#include <cstdlib>

#include "platform/linux/input/gnome_input_sources.h"
#include "platform/linux/input/kde_keyboard_settings.h"

namespace orvanta {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::string kdeSettingsPathFromEnvironment() {
    if (const auto configHome = environment("XDG_CONFIG_HOME"); configHome && configHome->front() == '/') {
        return *configHome + "/kxkbrc";
    }
    if (const auto home = environment("HOME")) return *home + "/.config/kxkbrc";
    return {};
}

bool isPlainXkbName(const std::string& name) {
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '+' || c == ':' || c == ',' || c == '(' || c == ')';
        if (!plain) return false;
    }
    return true;
}

std::optional<XkbLayoutNames> plain(std::optional<XkbLayoutNames> names) {
    if (!names || names->layout.empty() || !hasPlainXkbNames(*names)) return std::nullopt;
    return names;
}

std::optional<XkbLayoutNames> desktopChoice(const KeyboardLayoutSources& sources) {
    const std::string desktop = sources.currentDesktop ? *sources.currentDesktop
                                                       : environment("XDG_CURRENT_DESKTOP").value_or("");
    switch (desktopFamilyOf(desktop)) {
    case DesktopFamily::gnome: return plain(readGnomeLayout(sources.gsettingsProgram));
    case DesktopFamily::kde: {
        const std::string path = sources.kdeSettingsPath ? *sources.kdeSettingsPath : kdeSettingsPathFromEnvironment();
        if (path.empty()) return std::nullopt;
        return plain(readKdeLayout(path));
    }
    case DesktopFamily::other: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

DesktopFamily desktopFamilyOf(std::string_view currentDesktop) {
    while (true) {
        const std::size_t colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        if (name == "GNOME" || name == "GNOME-Classic" || name == "GNOME-Flashback" || name == "Unity") {
            return DesktopFamily::gnome;
        }
        if (name == "KDE") return DesktopFamily::kde;
        if (colon == std::string_view::npos) return DesktopFamily::other;
        currentDesktop.remove_prefix(colon + 1);
    }
}

bool hasPlainXkbNames(const XkbLayoutNames& names) {
    return isPlainXkbName(names.rules) && isPlainXkbName(names.model) && isPlainXkbName(names.layout) &&
           isPlainXkbName(names.variant) && isPlainXkbName(names.options);
}

std::optional<XkbLayoutNames> sessionLayoutNames(const KeyboardLayoutSources& sources) {
    if (auto names = desktopChoice(sources)) return names;
    if (sources.systemKeyboard) {
        if (auto names = plain(sources.systemKeyboard())) return names;
    }
    const bool environmentNamesLayout =
        sources.environmentNamesLayout ? *sources.environmentNamesLayout : environment("XKB_DEFAULT_LAYOUT").has_value();
    if (environmentNamesLayout) return std::nullopt;
    return plain(readKeyboardDefaults(sources.keyboardDefaultsPath));
}

}  // namespace orvanta
