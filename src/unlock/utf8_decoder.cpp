// Strict UTF-8 decoding into wiped UTF-16.
#include "unlock/utf8_decoder.h"

namespace orvanta {

namespace {

bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::optional<SecureUtf16> decodeUtf8(std::span<const std::uint8_t> bytes) {
    SecureUtf16 units;
    // Each byte yields at most one UTF-16 unit, and each 4-byte sequence yields two.
    units.reserve(bytes.size());  // never more units than bytes: no reallocation
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        std::size_t length = 0;
        char32_t value = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;  // a continuation byte, C0/C1 or F5..FF
        }
        if (bytes.size() - i < length) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            if (!isContinuation(bytes[i + k])) return std::nullopt;
            // Worked example: E4 B8 80 gives 4, then (4 << 6) | 0x38 = 0x138, then (0x138 << 6) |
            // 0 = 0x4E00, which is at least 0x800 and so accepted.
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        // Rejects overlong forms, such as E0 80 80 decoding to 0, which is below 0x800.
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        if (value >= 0x10000) {
            // U+1F600 gives offset 0xF600, so 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            const char32_t offset = value - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return units;
}

}  // namespace orvanta
