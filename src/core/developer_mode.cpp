// DeveloperMode: the device code and the machines that have developer mode.
#include "core/developer_mode.h"

#include <mutex>
#include <optional>

#include "platform/core/crypto.h"
#include "platform/core/device_identity.h"
#include "platform/core/platform_services.h"

namespace orvanta::DeveloperMode {

namespace {

// Device codes are cut to this many hex digits, which is the first 8 bytes of the 32-byte SHA-256
// digest.
constexpr std::size_t deviceCodeLength = 16;

// This machine's code once computed; only resetForTesting empties it again.
struct DeviceCodeCache {
    std::mutex mutex;
    std::optional<std::string> code;
};

DeviceCodeCache& deviceCodeCache() {
    static DeviceCodeCache cache;
    return cache;
}

}  // namespace

const std::string& deviceCode() {
    DeviceCodeCache& cache = deviceCodeCache();
    // The lock covers both the check and the computation, so two first reads on different threads
    // compute the code only once and both return the same kept string.
    std::lock_guard guard(cache.mutex);
    if (!cache.code) {
        const PlatformServices& services = platformServices();
        cache.code = computeDeviceCode(services.deviceIdentity(), services.crypto());
    }
    return *cache.code;
}

void resetForTesting() {
    DeviceCodeCache& cache = deviceCodeCache();
    std::lock_guard guard(cache.mutex);
    cache.code.reset();
}

const std::unordered_set<std::string>& allowedDeviceCodes() {
    static const std::unordered_set<std::string> codes{
        "d912d2d0ca8f31df",  // test rig A
        "9c01d46efe49ef27",  // test rig B
        "c899a91ca4fff725",  // the development machine
    };
    return codes;
}

std::string hexString(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two characters: the high nibble first, then the low one. For example, 0x3c
    // gives "3c".
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::string computeDeviceCode(const DeviceIdentity& identity, const Crypto& crypto) {
    // A machine with no identity text hashes "unknown" plus the salt, so every such machine gets
    // the same code.
    std::string text = identity.machineIdentity().value_or(std::string(unknownIdentity));
    text += deviceCodeSalt;
    const Crypto::Digest digest = crypto.sha256(bytesOf(text));
    return hexString(digest).substr(0, deviceCodeLength);
}

}  // namespace orvanta::DeveloperMode
