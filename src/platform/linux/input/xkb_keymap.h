// Keyboard layouts as xkbcommon keymaps: owning handles, the layout names
// (rules, model, layout, variant, options) and compiling a keymap from them
// without a display server.
//
//   XkbKeymapPtr keymap = compileKeymap(XkbLayoutNames{.layout = "de"});
//   XkbKeymapPtr fromEnvironment = compileKeymap(std::nullopt);   // XKB_DEFAULT_*, else us
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

namespace orvanta {

struct XkbContextRelease {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbKeymapRelease {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct XkbStateRelease {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbContextRelease>;
using XkbKeymapPtr = std::unique_ptr<xkb_keymap, XkbKeymapRelease>;
using XkbStatePtr = std::unique_ptr<xkb_state, XkbStateRelease>;

// The names a keymap is compiled from; empty fields take xkbcommon's defaults.
struct XkbLayoutNames {
    std::string rules;
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;

    bool operator==(const XkbLayoutNames&) const = default;
};

// Compiles the keymap of `names`; with no names, the one the XKB_DEFAULT_*
// environment variables name, else xkbcommon's default (us). Nothing when
// the names are unknown to the XKB data on this machine.
XkbKeymapPtr compileKeymap(const std::optional<XkbLayoutNames>& names);

// The system keyboard of a Debian machine: XKBMODEL, XKBLAYOUT, XKBVARIANT
// and XKBOPTIONS of /etc/default/keyboard (shell assignments, quoted or not).
// Nothing when the file cannot be read or names no layout.
std::optional<XkbLayoutNames> readKeyboardDefaults(const std::string& path);

}  // namespace orvanta
