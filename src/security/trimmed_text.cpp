// UTF-8 trimming of Unicode white space and line breaks.
#include "security/trimmed_text.h"

#include <cstdint>
#include <optional>

namespace orvanta {

namespace {

// Code points 0x2000 to 0x200A are matched by the range in default; the others one by one.
bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// The code point starting at `at`; nothing for bytes that are not UTF-8 (left untouched).
std::optional<Decoded> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return Decoded{lead, 1};
    // The lead byte's high bits give the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx
    // four; a lone continuation byte or any other lead is not decoded. Example: E3 80 80 gives
    // lead & 0x0F = 3, then (3 << 6 | 0) << 6 | 0 = 0x3000.
    if ((lead & 0xE0) == 0xC0) length = 2, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, value = lead & 0x07;
    else return std::nullopt;
    // A sequence cut off at the end of the text is not decoded, so trimming stops there.
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    return Decoded{value, length};
}

bool isContinuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    // Stops at the first character that is not white space, or at bytes that do not decode.
    while (begin < text.size()) {
        const auto decoded = decodeAt(text, begin);
        if (!decoded || !isWhitespaceOrNewline(decoded->codePoint)) break;
        begin += decoded->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && isContinuation(text[start])) --start;
        const auto decoded = decodeAt(text, start);
        // The decoded length must reach exactly to end, so a stray continuation byte stops the
        // trim rather than cutting inside a character. Example: for "나\n" (4 bytes) the newline
        // goes, end becomes 3, and 나 decodes from 0 with length 3 but is kept.
        if (!decoded || start + decoded->length != end || !isWhitespaceOrNewline(decoded->codePoint)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace orvanta
