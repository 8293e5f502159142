// Reading the two value shapes GNOME's keyboard settings have, in the text
// form `gsettings` prints them: a list of string pairs (a(ss), the input
// sources) and a list of strings (as, the XKB options).
//
//   parseStringPairList("[('xkb', 'us'), ('xkb', 'de+nodeadkeys')]");   // {{"xkb","us"}, {"xkb","de+nodeadkeys"}}
//   parseStringList("@as []");                                          // {}
//
// Strings may be single- or double-quoted, with backslash escapes. Anything
// else (another type, a malformed text, trailing input) gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

using StringPair = std::pair<std::string, std::string>;

std::optional<std::vector<StringPair>> parseStringPairList(std::string_view text);
std::optional<std::vector<std::string>> parseStringList(std::string_view text);

}  // namespace orvanta
