// Compiling keymaps from layout names, and the system keyboard file.
#include "platform/linux/input/xkb_keymap.h"

#include <fstream>

namespace orvanta {

namespace {

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

std::string unquoted(std::string value) {
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r");
    if (first == std::string::npos) return {};
    value = value.substr(first, last - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

XkbKeymapPtr compileKeymap(const std::optional<XkbLayoutNames>& names) {
    // Given names are taken as they are; only without names may the
    // environment choose.
    const XkbContextPtr context(
        xkb_context_new(names ? XKB_CONTEXT_NO_ENVIRONMENT_NAMES : XKB_CONTEXT_NO_FLAGS));
    if (!context) return nullptr;
    if (!names) return XkbKeymapPtr(xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    const xkb_rule_names ruleNames{orNull(names->rules), orNull(names->model), orNull(names->layout),
                                   orNull(names->variant), orNull(names->options)};
    return XkbKeymapPtr(xkb_keymap_new_from_names(context.get(), &ruleNames, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::optional<XkbLayoutNames> readKeyboardDefaults(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    XkbLayoutNames names;
    std::string line;
    while (std::getline(file, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const auto equals = line.find('=', start);
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(start, equals - start);
        const std::string value = unquoted(line.substr(equals + 1));
        if (key == "XKBMODEL") names.model = value;
        if (key == "XKBLAYOUT") names.layout = value;
        if (key == "XKBVARIANT") names.variant = value;
        if (key == "XKBOPTIONS") names.options = value;
    }
    if (names.layout.empty()) return std::nullopt;
    return names;
}

}  // namespace orvanta
