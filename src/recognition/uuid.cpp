// Uuid: text form and version 4 construction.
#include "recognition/uuid.h"

#include "platform/core/crypto.h"
#include "platform/core/platform_services.h"

namespace orvanta {

namespace {

// These are the hyphen indexes of the 8-4-4-4-12 text form.
constexpr bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Upper- and lower-case digits are both accepted; any other character gives -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::v4(Bytes randomBytes) {
    // The high nibble of byte 6 becomes 4 and the top two bits of byte 8 become 10. For example,
    // 0xFF turns into 0x4F and 0xBF.
    randomBytes[6] = static_cast<std::uint8_t>((randomBytes[6] & 0x0F) | 0x40);
    randomBytes[8] = static_cast<std::uint8_t>((randomBytes[8] & 0x3F) | 0x80);
    return Uuid(randomBytes);
}

Uuid Uuid::random() {
    Bytes bytes{};
    platformServices().crypto().randomBytes(bytes);
    return v4(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Only the 36-character hyphenated form is accepted.
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        // Even nibbles fill the high half, so "AB" gives 0xAB. OR-ing is correct because bytes
        // starts zeroed.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout. Digits are upper case,
        // so lower-case input to parse comes back upper case.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace orvanta

std::size_t std::hash<orvanta::Uuid>::operator()(const orvanta::Uuid& uuid) const noexcept {
    // FNV-1a over the bytes.
    std::size_t h = 1469598103934665603ULL;
    for (auto byte : uuid.bytes()) h = (h ^ byte) * 1099511628211ULL;
    return h;
}
