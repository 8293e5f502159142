// Strict UTF-8 decoding of the password: what is accepted, how characters
// above U+FFFF become surrogate pairs, and every malformed form refused.
#include "unlock/utf8_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta {
namespace {

// Checks decodeUtf8, which turns a byte vector into UTF-16 code units or refuses it with nullopt.
// decode copies a successful SecureUtf16 result into a plain u16string so gtest can compare and
// print it. One table lists inputs that must decode to given units, and the other lists inputs
// that must be refused entirely.
std::optional<std::u16string> decode(const std::vector<std::uint8_t>& bytes) {
    const std::optional<SecureUtf16> units = decodeUtf8(bytes);
    if (!units) return std::nullopt;
    return std::u16string(units->begin(), units->end());
}

struct WellFormed {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::u16string units;
};

TEST(DecodeUtf8Test, WellFormedTextDecodes) {
    const std::vector<WellFormed> cases = {
        {"empty", {}, u""},
        {"ASCII", {'p', 'w', '!'}, u"pw!"},
        {"NUL is a character", {'a', 0x00, 'b'}, std::u16string(u"a\0b", 3)},
        {"two bytes", {0xC3, 0xA9}, u"\u00E9"},
        {"three bytes", {0xE2, 0x82, 0xAC}, u"\u20AC"},
        {"largest three bytes", {0xEF, 0xBF, 0xBF}, u"\uFFFF"},
        {"four bytes become a pair", {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},
        {"largest value", {0xF4, 0x8F, 0xBF, 0xBF}, u"\U0010FFFF"},
        {"mixed", {'a', 0xC3, 0x9F, 0xF0, 0x9F, 0x98, 0x80, 'z'}, u"a\u00DF\U0001F600z"},
    };
    for (const WellFormed& c : cases) {
        // The case name is streamed into the failure message, so a failing row can be identified
        // inside the loop.
        EXPECT_EQ(decode(c.bytes), c.units) << c.name;
    }
    // Checks the pair values directly: 0x1F600 − 0x10000 = 0xF600, whose high ten bits 0x3D give
    // 0xD800+0x3D = 0xD83D and whose low ten bits 0x200 give 0xDC00+0x200 = 0xDE00.
    EXPECT_EQ(decode({0xF0, 0x9F, 0x98, 0x80}), std::u16string({char16_t(0xD83D), char16_t(0xDE00)}));
}

struct Malformed {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

TEST(DecodeUtf8Test, MalformedTextIsRefused) {
    const std::vector<Malformed> cases = {
        {"stray continuation byte", {'a', 0x80}},
        {"overlong two bytes", {0xC0, 0x80}},
        {"overlong two bytes (C1)", {0xC1, 0xBF}},
        {"overlong three bytes", {0xE0, 0x80, 0xAF}},
        {"overlong four bytes", {0xF0, 0x8F, 0xBF, 0xBF}},
        {"encoded high surrogate", {0xED, 0xA0, 0x80}},
        {"encoded low surrogate", {0xED, 0xBF, 0xBF}},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}},
        {"lead byte F5", {0xF5, 0x80, 0x80, 0x80}},
        {"byte FF", {0xFF}},
        {"cut short at the end", {'a', 0xE2, 0x82}},
        {"lead without continuation", {0xC3, 'A'}},
        {"continuation missing in the middle", {0xF0, 0x9F, 'x', 0x80}},
    };
    // Refusal is all or nothing: "cut short at the end" starts with a valid 'a', yet the whole
    // result must be nullopt rather than a partial string.
    for (const Malformed& c : cases) {
        EXPECT_EQ(decode(c.bytes), std::nullopt) << c.name;
    }
}

}  // namespace
}  // namespace orvanta
