// Trimming names: Unicode white space and line breaks at both ends only.
#include "security/trimmed_text.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(TrimmedTextTest, Cases) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"나", "나"},
        {"  나 \t\n", "나"},
        {"\u3000나 · 밤\u00A0", "나 · 밤"},      // ideographic and no-break spaces
        {"\u2028\u2029\u0085나\r\n", "나"},      // line and paragraph separators, next line
        {" 나 나 ", "나 나"},                    // inner blanks stay
        {" \t\n\u3000", ""},
        {"", ""},
        {"\u200B나", "\u200B나"},                // a zero-width space is not white space
        {"\xFF 나 ", "\xFF 나"},                 // bytes that are not UTF-8 are kept
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(trimmedWhitespaceAndNewlines(input), expected) << input;
}

}  // namespace
}  // namespace orvanta
