// A small reader for GVariant text: lists of strings and of string pairs.
#include "platform/linux/input/gvariant_text.h"

#include <cstdint>

namespace orvanta {

namespace {

// A cursor over GVariant text. Each read skips leading white space first; a failed read may leave
// the position moved, so the callers give up the whole parse.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Only space, tab and newline count as white space; a carriage return does not.
    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) ++pos_;
    }

    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // An optional type annotation before an empty list ("@as []").
    bool takeAnnotation(std::string_view type) {
        skipSpace();
        // Without an '@' there is nothing to read, which counts as success. After an '@' the
        // expected type must follow at once, as in "@as []"; any other type fails.
        if (pos_ >= text_.size() || text_[pos_] != '@') return true;
        ++pos_;
        if (text_.substr(pos_, type.size()) != type) return false;
        pos_ += type.size();
        return true;
    }

    bool atEnd() {
        skipSpace();
        // Trailing white space still counts as the end.
        return pos_ == text_.size();
    }

    std::optional<std::string> string() {
        skipSpace();
        // Either quote may open a string, and only the same quote closes it: "it's" needs no
        // escape, while 'it\'s' escapes the quote. Both give it's.
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"')) return std::nullopt;
        const char quote = text_[pos_++];
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == quote) return value;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (pos_ >= text_.size()) return std::nullopt;
            const char escaped = text_[pos_++];
            switch (escaped) {
            case '\\': case '\'': case '"': value += escaped; break;
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 'u': if (!codePoint(4, value)) return std::nullopt; break;
            case 'U': if (!codePoint(8, value)) return std::nullopt; break;
            // Any other escape, such as \x or \0, rejects the whole string.
            default: return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

private:
    // \uXXXX or \UXXXXXXXX, appended as UTF-8.
    bool codePoint(std::size_t digits, std::string& out) {
        if (pos_ + digits > text_.size()) return false;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        // Values above 0x10FFFF, and surrogate halves, are refused, since neither has a UTF-8
        // form.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value < 0x800) {
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            out += static_cast<char>(0xE0 | (value >> 12));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (value >> 18));
            out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// "[item, item, ...]" with `item` reading one element; nothing when malformed.
template <class T, class ReadItem>
std::optional<std::vector<T>> parseList(std::string_view text, std::string_view type, ReadItem readItem) {
    Reader reader(text);
    if (!reader.takeAnnotation(type) || !reader.take('[')) return std::nullopt;
    std::vector<T> items;
    if (!reader.take(']')) {
        do {
            std::optional<T> item = readItem(reader);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        } while (reader.take(','));
        if (!reader.take(']')) return std::nullopt;
    }
    // Trailing text after the closing bracket makes the whole value malformed.
    if (!reader.atEnd()) return std::nullopt;
    return items;
}

}  // namespace

std::optional<std::vector<StringPair>> parseStringPairList(std::string_view text) {
    // Example: "[('xkb', 'de+nodeadkeys'), ('ibus', 'mozc')]" gives two pairs, and "@a(ss) []"
    // gives none.
    return parseList<StringPair>(text, "a(ss)", [](Reader& reader) -> std::optional<StringPair> {
        if (!reader.take('(')) return std::nullopt;
        std::optional<std::string> first = reader.string();
        if (!first || !reader.take(',')) return std::nullopt;
        std::optional<std::string> second = reader.string();
        if (!second || !reader.take(')')) return std::nullopt;
        return StringPair{std::move(*first), std::move(*second)};
    });
}

std::optional<std::vector<std::string>> parseStringList(std::string_view text) {
    // Example: "['caps:ctrl_modifier']" gives one string, and "@as []" gives none.
    return parseList<std::string>(text, "as", [](Reader& reader) { return reader.string(); });
}

}  // namespace orvanta
