// The Boolean reading shared by every DefaultsStore.
#include "platform/core/defaults_store.h"

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <variant>

namespace orvanta {

namespace {

bool isTrueText(const std::string& text) {
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true" || lower == "yes" || lower == "1";
}

}  // namespace

bool booleanReading(const std::optional<DefaultsValue>& value) {
    if (!value) return false;
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return isTrueText(v);
            } else {
                return v != 0;
            }
        },
        *value);
}

}  // namespace orvanta
