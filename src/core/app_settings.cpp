// AppSettings: typed readings of the settings store with their defaults and clamping.
#include "core/app_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/developer_mode.h"
#include "platform/core/defaults_store.h"
#include "platform/core/platform_services.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta::AppSettings {

namespace {

std::optional<float> asFloat(const std::optional<DefaultsValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&*value)) return static_cast<float>(*integer);
    if (const auto* real = std::get_if<double>(&*value)) {
        if (std::isfinite(*real) && std::fabs(*real) <= std::numeric_limits<float>::max()) {
            return static_cast<float>(*real);
        }
    }
    return std::nullopt;
}

// A whole number of any size, as a double: enough to clamp it to a small range.
std::optional<double> asWholeNumber(const std::optional<DefaultsValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&*value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&*value)) {
        if (std::isfinite(*real) && std::trunc(*real) == *real) return *real;
    }
    return std::nullopt;
}

std::optional<bool> asBool(const std::optional<DefaultsValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
    return std::nullopt;
}

// Settings are read where they are used, the user-interface thread among them:
// the store keeps the read short (a small file, opened without waiting, parsed
// only when it changed).
constexpr const char* readReason = "a setting is read where it is used, and the read is short";

bool thisDeviceAllowed() {
    return DeveloperMode::allowedDeviceCodes().contains(DeveloperMode::deviceCode());
}

}  // namespace

DefaultsStore& defaults() { return platformServices().defaults(); }

float matchThreshold(const DefaultsStore& store) {
    ScopedAllowBlocking allow(readReason);
    return asFloat(store.object(matchThresholdKey)).value_or(defaultMatchThreshold);
}

float candidateMatchThreshold(const DefaultsStore& store) {
    ScopedAllowBlocking allow(readReason);
    return asFloat(store.object(candidateMatchThresholdKey)).value_or(defaultCandidateMatchThreshold);
}

bool developerMode(const DefaultsStore& store, bool deviceAllowed) {
    if (!deviceAllowed) return false;
    ScopedAllowBlocking allow(readReason);
    return asBool(store.object(developerModeKey)).value_or(false);
}

int scanWindowSeconds(const DefaultsStore& store) {
    ScopedAllowBlocking allow(readReason);
    const auto stored = asWholeNumber(store.object(scanWindowSecondsKey));
    if (!stored) return defaultScanWindowSeconds;
    if (*stored < minScanWindowSeconds) return minScanWindowSeconds;
    if (*stored > maxScanWindowSeconds) return maxScanWindowSeconds;
    return static_cast<int>(*stored);
}

float matchThreshold() { return matchThreshold(defaults()); }
float candidateMatchThreshold() { return candidateMatchThreshold(defaults()); }
bool developerMode() { return thisDeviceAllowed() && developerMode(defaults(), true); }
int scanWindowSeconds() { return scanWindowSeconds(defaults()); }

}  // namespace orvanta::AppSettings
