// Hexadecimal text to bytes and back, for tests that quote published vectors.
//
//   Bytes key = fromHex("feffe992...");
//   EXPECT_EQ(toHex(digest), "ba7816bf...");
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/secure_bytes.h"

namespace orvanta::testing {

// Each pair of digits makes one byte, the first digit being the high nibble: "a5" gives 10 << 4 |
// 5 = 0xa5. Both cases of letters are accepted, and an empty string gives no bytes.
inline Bytes fromHex(std::string_view hex) {
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        throw std::invalid_argument("not a hex digit");
    };
    // Checked before anything is allocated, so "abc" throws rather than losing its last digit.
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
    Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    }
    return bytes;
}

// Writes two lower-case digits per byte, so toHex(fromHex("A5")) is "a5", not the text that went
// in.
inline std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0f]);
    }
    return text;
}

}  // namespace orvanta::testing
