// The Boolean reading shared by every DefaultsStore, and its reads and writes,
// each marked as a blocking call before it reaches the backend.
#include "platform/core/defaults_store.h"

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <variant>

#include "runtime/scoped_blocking_call.h"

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

std::optional<DefaultsValue> DefaultsStore::object(std::string_view key) const {
    ScopedBlockingCall blocking("DefaultsStore::object");
    return doObject(key);
}

void DefaultsStore::setBool(std::string_view key, bool value) {
    ScopedBlockingCall blocking("DefaultsStore::setBool");
    try {
        doSetBool(key, value);
    } catch (const DefaultsWriteError&) {
        // Kept in memory: this process reads what it set.
    }
}

void DefaultsStore::setFloat(std::string_view key, float value) {
    ScopedBlockingCall blocking("DefaultsStore::setFloat");
    try {
        doSetFloat(key, value);
    } catch (const DefaultsWriteError&) {
        // Kept in memory: this process reads what it set.
    }
}

void DefaultsStore::setBoolChecked(std::string_view key, bool value) {
    ScopedBlockingCall blocking("DefaultsStore::setBoolChecked");
    doSetBool(key, value);
}

}  // namespace orvanta
