// JsonDefaultsStore: settings as members of one JSON object, replaced atomically.
#include "platform/linux/core/json_defaults_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>

#include "platform/core/file_system.h"
#include "platform/linux/core/posix_files.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

namespace {

using Json = nlohmann::json;

// What the settings file holds: its object, or why it cannot be taken as one.
struct Loaded {
    Json settings = Json::object();
    std::optional<std::string> problem;  // set: the file is there but unreadable
};

// Whether objects and lists in `text` nest deeper than `limit`, counting only
// brackets outside strings. In valid JSON those are exactly its structure.
bool nestsDeeperThan(std::span<const std::uint8_t> text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const std::uint8_t c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

Loaded loadObject(const std::filesystem::path& file) {
    std::optional<Bytes> content;
    try {
        content = posix::readFileIfPresent(file);
    } catch (const FileSystemError& error) {
        return {Json::object(), error.what()};
    }
    if (!content) return {};
    if (nestsDeeperThan(*content, JsonDefaultsStore::maxNestingDepth)) {
        return {Json::object(), "nested deeper than " + std::to_string(JsonDefaultsStore::maxNestingDepth) + " levels"};
    }
    Json parsed = Json::parse(content->begin(), content->end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return {Json::object(), "not valid JSON"};
    if (!parsed.is_object()) return {Json::object(), "not a JSON object"};
    return {std::move(parsed), std::nullopt};
}

// Now in UTC as 20260102T030405Z: no character a file name cannot hold, and
// names made later sort after earlier ones.
std::string fileNameTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool isPresent(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

std::optional<DefaultsValue> toValue(const Json& json) {
    switch (json.type()) {
    case Json::value_t::boolean:
        return DefaultsValue(json.get<bool>());
    case Json::value_t::number_integer:
        return DefaultsValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return DefaultsValue(static_cast<std::int64_t>(value));
        }
        return DefaultsValue(static_cast<double>(value));
    }
    case Json::value_t::number_float:
        return DefaultsValue(json.get<double>());
    case Json::value_t::string:
        return DefaultsValue(json.get<std::string>());
    default:
        return std::nullopt;  // null, lists and maps are not settings
    }
}

Json toJson(const DefaultsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

}  // namespace

JsonDefaultsStore::JsonDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {}

void JsonDefaultsStore::setNoticeHandler(NoticeHandler handler) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(handler);
}

std::optional<DefaultsValue> JsonDefaultsStore::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto pending = unsaved_.find(key); pending != unsaved_.end()) return pending->second;
    if (file_.empty()) return std::nullopt;
    const Json settings = loadObject(file_).settings;
    const auto member = settings.find(std::string(key));
    if (member == settings.end()) return std::nullopt;
    return toValue(*member);
}

void JsonDefaultsStore::setBool(std::string_view key, bool value) { store(key, DefaultsValue(value)); }

void JsonDefaultsStore::setFloat(std::string_view key, float value) {
    store(key, DefaultsValue(static_cast<double>(value)));
}

void JsonDefaultsStore::store(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    unsaved_.insert_or_assign(std::string(key), std::move(value));
    if (file_.empty()) return;  // no home to keep settings in: this run only
    Loaded loaded = loadObject(file_);
    // Never write over settings that could not be read: they may be one typo
    // away from everything the user set.
    if (loaded.problem && !setAside(*loaded.problem)) return;
    Json settings = std::move(loaded.settings);
    for (const auto& [name, pending] : unsaved_) settings[name] = toJson(pending);
    const std::string text = settings.dump(2) + "\n";
    try {
        // Settings are written where they are set, the user-interface thread
        // among them, and read back at once: the write is synchronous.
        ScopedAllowBlocking allow("a setting is on disk when its setter returns");
        posix::makeDirectories(file_.parent_path());
        posix::writeFileAtomically(file_, bytesOf(text));
        unsaved_.clear();
    } catch (const FileSystemError&) {
        // Kept in unsaved_: this process still reads what it set, and the next write retries.
    }
}

bool JsonDefaultsStore::setAside(const std::string& reason) {
    const std::string stem = file_.filename().string() + ".unreadable-" + fileNameTime();
    std::filesystem::path aside = file_.parent_path() / stem;
    for (int n = 2; isPresent(aside); ++n) {
        if (n > 1000) return false;
        aside = file_.parent_path() / (stem + "-" + std::to_string(n));
    }
    if (::rename(file_.c_str(), aside.c_str()) != 0) return false;  // kept unsaved; the next write tries again
    if (notice_) {
        notice_("settings file " + file_.string() + " could not be read (" + reason + "); moved it to " +
                aside.filename().string() + " and started a new one from the defaults");
    }
    return true;
}

}  // namespace orvanta
