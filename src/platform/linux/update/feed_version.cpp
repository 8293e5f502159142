// compareVersions: part-wise comparison of version strings.
#include "platform/linux/update/feed_version.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace orvanta {

namespace {

struct Part {
    bool isNumber;
    std::string text;  // a number without its leading zeros ("" for 0)
};

bool isSeparator(char c) { return c == '.' || c == '-' || c == '_' || c == '+' || c == ' '; }
// The cast to unsigned char keeps bytes above 127 inside isdigit's defined range.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A part ends at a separator or where digits and non-digits meet. "1.3b2" gives 1, 3, b, 2;
// "01.10-rc" gives "1", "10", "rc"; "000" gives "". An empty string, or one made only of
// separators, gives no parts.
std::vector<Part> partsOf(std::string_view version) {
    std::vector<Part> parts;
    std::size_t i = 0;
    while (i < version.size()) {
        if (isSeparator(version[i])) {
            ++i;
            continue;
        }
        const bool number = isDigit(version[i]);
        std::size_t end = i;
        while (end < version.size() && !isSeparator(version[end]) && isDigit(version[end]) == number) ++end;
        std::string text(version.substr(i, end - i));
        if (number) {
            const auto first = text.find_first_not_of('0');
            text.erase(0, first == std::string::npos ? text.size() : first);
        }
        parts.push_back({number, std::move(text)});
        i = end;
    }
    return parts;
}

int sign(int value) { return (value > 0) - (value < 0); }

// Numbers of any length, as digit strings without leading zeros.
int compareNumbers(const std::string& a, const std::string& b) {
    // With no leading zeros, the longer digit string is the larger number: "10" beats "9" by
    // length alone, and digit strings of any length compare without overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

int compareParts(const Part& a, const Part& b) {
    if (a.isNumber && b.isNumber) return compareNumbers(a.text, b.text);
    if (a.isNumber != b.isNumber) return a.isNumber ? 1 : -1;
    // std::string compares bytes, so "beta" > "alpha" and "B" < "a".
    return sign(a.text.compare(b.text));
}

// How a version with the extra part `extra` stands against one that ended.
int compareExtra(const Part& extra) {
    if (!extra.isNumber) return -1;
    return extra.text.empty() ? 0 : 1;
}

}  // namespace

// The first part that differs decides. For "1.3" against "1.3b2", the shared parts are equal and
// right's extra label gives -1, which is negated to 1, so "1.3" is newer. Extra zeros give 0, so
// "1.3" equals "1.3.0".
int compareVersions(std::string_view a, std::string_view b) {
    const auto left = partsOf(a);
    const auto right = partsOf(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int order = compareParts(left[i], right[i])) return order;
    }
    for (std::size_t i = common; i < left.size(); ++i) {
        if (const int order = compareExtra(left[i])) return order;
    }
    for (std::size_t i = common; i < right.size(); ++i) {
        if (const int order = compareExtra(right[i])) return -order;
    }
    return 0;
}

}  // namespace orvanta
