// Which machines may use developer mode, by a short device code.
//
// Each machine gets a stable code of 16 lowercase hex digits: the first half of
// SHA-256 over its identity text (or "unknown" when it has none) followed by a
// fixed salt. Developer mode (the panel's developer box with its test scan and
// diagnostic switches) is available only where that code is one of the three
// listed below; the membership test is exact, case included. The identity
// itself is never shown; the code is (in the About window and the start-up log).
//
//   if (DeveloperMode::allowedDeviceCodes().contains(DeveloperMode::deviceCode())) ...
//
// The code is computed once per process, on its first read, from the installed
// DeviceIdentity and Crypto. `computeDeviceCode` is the same computation on
// seams of the caller's choosing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace orvanta {

class Crypto;
class DeviceIdentity;

namespace DeveloperMode {

// Appended to the identity text before hashing; 16 ASCII characters.
inline constexpr std::string_view deviceCodeSalt = "orvanta-dev-2026";
// Stands in for the identity of a machine that has none.
inline constexpr std::string_view unknownIdentity = "unknown";

// This machine's code, computed on the first read and kept. Any thread.
const std::string& deviceCode();
// Forgets the code, so the next read computes it again from the services then
// installed; a reference from an earlier read is no longer valid. Tests only.
void resetForTesting();
// The codes of the machines that may use developer mode. Any thread.
const std::unordered_set<std::string>& allowedDeviceCodes();

// Lowercase hexadecimal, two digits per byte, no separators.
std::string hexString(std::span<const std::uint8_t> bytes);
// The device code of the machine `identity` describes: the first 16 hex digits
// of SHA-256(identity text or "unknown", then the salt).
std::string computeDeviceCode(const DeviceIdentity& identity, const Crypto& crypto);

}  // namespace DeveloperMode
}  // namespace orvanta
