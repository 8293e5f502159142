// GNOME's current input source, from the gsettings listing of its schema.
#include "platform/linux/input/gnome_input_sources.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/linux/input/gvariant_text.h"
#include "platform/linux/input/program_output.h"

namespace orvanta {

namespace {

constexpr std::string_view schema = "org.gnome.desktop.input-sources";

// The value text of `key` in the listing ("<schema> <key> <value>" per line).
std::optional<std::string_view> valueOf(std::string_view listing, std::string_view key) {
    // The listing is taken line by line, and a last line without a newline is still read.
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 1);
        // The schema name must be followed directly by a space, so the lines of a child schema,
        // such as org.gnome.desktop.input-sources.extra, are passed over.
        if (!line.starts_with(schema) || line.size() <= schema.size() || line[schema.size()] != ' ') continue;
        line.remove_prefix(schema.size() + 1);
        // The same rule applies to the key: looking up "sources" does not match a line for
        // "sources-extra", and "mru-sources" lines never start with "sources".
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ' ') {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

template <class Parse>
auto parsedValue(std::string_view listing, std::string_view key, Parse parse) -> decltype(parse(listing)) {
    const std::optional<std::string_view> text = valueOf(listing, key);
    if (!text) return std::nullopt;
    return parse(*text);
}

}  // namespace

std::optional<XkbLayoutNames> gnomeLayoutFromSettings(std::string_view listing) {
    const auto sources = parsedValue(listing, "sources", parseStringPairList);
    if (!sources || sources->empty()) return std::nullopt;
    // When mru-sources is missing or malformed, the first source is taken.
    const auto recent = parsedValue(listing, "mru-sources", parseStringPairList);

    StringPair current = sources->front();
    if (recent) {
        // The first recently used pair still in sources; stale entries for removed sources are
        // passed over.
        const auto inUse = std::find_if(recent->begin(), recent->end(), [&](const StringPair& source) {
            return std::find(sources->begin(), sources->end(), source) != sources->end();
        });
        if (inUse != recent->end()) current = *inUse;
    }
    // For an input-method source, the first XKB source in the `sources` order is used instead.
    if (current.first != "xkb") {
        const auto firstXkb =
            std::find_if(sources->begin(), sources->end(), [](const StringPair& source) { return source.first == "xkb"; });
        if (firstXkb == sources->end()) return std::nullopt;
        current = *firstXkb;
    }

    XkbLayoutNames names;
    // Example: "de+nodeadkeys" gives layout "de" and variant "nodeadkeys"; "us" gives layout "us"
    // and no variant.
    const std::size_t plus = current.second.find('+');
    names.layout = current.second.substr(0, plus);
    if (plus != std::string::npos) names.variant = current.second.substr(plus + 1);
    // An id such as "+dvorak" has an empty layout and gives nothing.
    if (names.layout.empty()) return std::nullopt;
    // The options are joined with commas, as in "caps:ctrl_modifier,compose:ralt"; missing or
    // malformed options leave them empty rather than failing the layout.
    if (const auto options = parsedValue(listing, "xkb-options", parseStringList)) {
        for (const std::string& option : *options) {
            if (!names.options.empty()) names.options += ',';
            names.options += option;
        }
    }
    return names;
}

std::optional<XkbLayoutNames> readGnomeLayout(const std::string& gsettingsProgram) {
    if (gsettingsProgram.empty()) return std::nullopt;
    // One run of the tool, with no shell, stopped after two seconds, and at most 64 KiB of output
    // is taken.
    const std::optional<std::string> listing =
        programOutput({gsettingsProgram, "list-recursively", std::string(schema)}, std::chrono::seconds(2), 64 * 1024);
    if (!listing) return std::nullopt;
    return gnomeLayoutFromSettings(*listing);
}

}  // namespace orvanta
