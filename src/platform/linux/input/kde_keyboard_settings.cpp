// Reading the [Layout] group of kxkbrc.
#include "platform/linux/input/kde_keyboard_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>

namespace orvanta {

namespace {

constexpr std::size_t largestSettingsFile = 64 * 1024;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string firstOfList(const std::string& list) { return list.substr(0, list.find(',')); }

// The entries of one group; a key's "[$i]"-style markers are dropped.
std::map<std::string, std::string> groupEntries(std::string_view text, std::string_view group) {
    std::map<std::string, std::string> entries;
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) continue;
        std::string_view key = trimmed(line.substr(0, equals));
        key = key.substr(0, key.find('['));
        entries[std::string(key)] = std::string(trimmed(line.substr(equals + 1)));
    }
    return entries;
}

// The file's text when it is a regular file of a sane size; opening never
// blocks (a FIFO in its place is refused).
std::optional<std::string> readSettingsFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= largestSettingsFile) {
        std::string content;
        std::array<char, 4096> buffer{};
        ssize_t length = 0;
        while ((length = ::read(fd, buffer.data(), buffer.size())) > 0 && content.size() <= largestSettingsFile) {
            content.append(buffer.data(), static_cast<std::size_t>(length));
        }
        if (length == 0 && content.size() <= largestSettingsFile) text = std::move(content);
    }
    ::close(fd);
    return text;
}

}  // namespace

std::optional<XkbLayoutNames> kdeLayoutFromSettings(std::string_view text) {
    const std::map<std::string, std::string> layout = groupEntries(text, "Layout");
    const auto entry = [&](const char* key) {
        const auto found = layout.find(key);
        return found == layout.end() ? std::string() : found->second;
    };
    if (entry("Use") != "true") return std::nullopt;
    XkbLayoutNames names;
    names.layout = firstOfList(entry("LayoutList"));
    if (names.layout.empty()) return std::nullopt;
    names.variant = firstOfList(entry("VariantList"));
    names.model = entry("Model");
    if (entry("ResetOldOptions") == "true") names.options = entry("Options");
    return names;
}

std::optional<XkbLayoutNames> readKdeLayout(const std::string& path) {
    const std::optional<std::string> text = readSettingsFile(path);
    if (!text) return std::nullopt;
    return kdeLayoutFromSettings(*text);
}

}  // namespace orvanta
