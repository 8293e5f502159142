// DesktopEntry: quoting and escaping of Exec values, and key lookup.
#include "platform/linux/core/desktop_entry.h"

#include <cstdint>

namespace orvanta::DesktopEntry {

namespace {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view text) {
    // Each pass reads one character: ASCII advances one byte; a lead of 110xxxxx, 1110xxxx or
    // 11110xxx starts a 2-, 3- or 4-byte sequence whose low bits seed the code point; any other
    // lead fails.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Example: C3 A9 seeds 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code for each length rejects overlong forms: C0 80 decodes to 0, below
        // 0x80, so it fails.
        const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Only C0 controls and DEL count, so bytes of 0x80 and above (UTF-8 multibyte parts) pass.
bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Undoes the escapes of string values; an unknown escape is kept as written.
std::string unescapeString(std::string_view raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A lone backslash at the very end is kept as written.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        const char next = raw[++i];
        switch (next) {
            case 's': text += ' '; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case '\\': text += '\\'; break;
            // An escape such as \$ keeps both characters, so the quoting step still sees it.
            default:
                text += '\\';
                text += next;
        }
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Carriage return is trimmed only at the end, for lines ending in CRLF; last cannot be npos
    // once first was found.
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string execValueFor(const std::filesystem::path& program) {
    const std::string path = program.string();
    // UTF-8 is checked over the whole path before the control check byte by byte.
    if (!isUtf8(path)) throw UnrepresentablePath("the program's path is not UTF-8: " + path);
    std::string value = "\"";
    for (char c : path) {
        if (isControl(c)) throw UnrepresentablePath("the program's path holds a control character: " + path);
        switch (c) {
            // Quoting escapes \ " ` $ with a backslash; the string escapes then
            // double every backslash, so each of them takes two in the file.
            case '\\': value += "\\\\\\\\"; break;
            case '"': value += "\\\\\""; break;
            case '`': value += "\\\\`"; break;
            case '$': value += "\\\\$"; break;
            // A percent is doubled so that the field-code step reads it back as a literal percent.
            case '%': value += "%%"; break;
            default: value += c;
        }
    }
    value += '"';
    return value;
}

std::optional<std::string> programOfExec(std::string_view execValue) {
    const std::string unescaped = unescapeString(execValue);
    // Field codes come next: "%%" is a percent sign; the others stand for
    // arguments the launcher fills in and are not part of a program's name.
    std::string expanded;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        // A percent as the last character is kept; any other field code is dropped together with
        // its letter.
        if (unescaped[i] == '%' && i + 1 < unescaped.size()) {
            if (unescaped[++i] == '%') expanded += '%';
            continue;
        }
        expanded += unescaped[i];
    }

    std::size_t i = expanded.find_first_not_of(" \t");
    if (i == std::string::npos) return std::nullopt;
    std::string program;
    // An unquoted program runs up to the first space or tab.
    if (expanded[i] != '"') {
        const auto end = expanded.find_first_of(" \t", i);
        return expanded.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    for (++i; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (c == '"') return program;
        if (c == '\\' && i + 1 < expanded.size()) {
            const char next = expanded[i + 1];
            // A backslash before any other character is kept along with it.
            if (next == '"' || next == '`' || next == '$' || next == '\\') {
                program += next;
                ++i;
                continue;
            }
        }
        program += c;
    }
    return std::nullopt;  // the closing quote is missing
}

std::optional<std::string> value(std::string_view fileText, std::string_view key) {
    bool inEntryGroup = false;
    std::size_t start = 0;
    // Using <= still reads a last line with no newline; after it, start is size + 1 and the loop
    // ends.
    while (start <= fileText.size()) {
        auto end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        const std::string_view line = trimmed(fileText.substr(start, end - start));
        start = end + 1;

        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Each group header switches matching on or off, so keys in later groups are skipped;
            // with a repeated key, the first one wins.
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // Both the key and the value are trimmed before they are compared or returned.
        if (trimmed(line.substr(0, equals)) == key) return std::string(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

}  // namespace orvanta::DesktopEntry
