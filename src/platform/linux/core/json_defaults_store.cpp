// JsonDefaultsStore: settings as members of one JSON object, replaced atomically.
#include "platform/linux/core/json_defaults_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <span>

#include "platform/core/file_system.h"
#include "platform/linux/core/posix_files.h"

namespace orvanta {

namespace {

using Json = nlohmann::json;

// What the settings file holds: its object, or why it cannot be taken as one.
struct Loaded {
    Json settings = Json::object();
    std::optional<std::string> problem;  // set: the file is there but unreadable
    // Where a write puts the settings: the file a symbolic link at the path
    // leads to, else the path. Empty: the path itself.
    std::filesystem::path place = {};
    // The permission bits of the file read, which its replacement keeps.
    std::optional<mode_t> mode = std::nullopt;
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

// Whether two looks at the settings file saw the same file, unchanged: the
// same inode, size and times. Any write changes the change time, which
// nothing can set back.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// File times tick coarsely (a few milliseconds, a whole second on some file
// systems), so a second write within the tick of a read could leave the times
// as the read saw them. A file modified this recently when it was read is
// therefore read again next time; only a settled file is kept.
constexpr std::chrono::seconds settleTime{2};

bool settledWhenRead(const struct stat& info, std::chrono::system_clock::time_point readAt) {
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return modified + settleTime <= readAt;
}

Loaded parseObject(const Bytes& content) {
    if (nestsDeeperThan(content, JsonDefaultsStore::maxNestingDepth)) {
        return {Json::object(), "nested deeper than " + std::to_string(JsonDefaultsStore::maxNestingDepth) + " levels"};
    }
    Json parsed = Json::parse(content.begin(), content.end(), nullptr, /*allow_exceptions=*/false);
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

// What the file held when it was last read, and what fstat said of it then.
struct JsonDefaultsStore::LastRead {
    struct stat info;
    Loaded loaded;
};

namespace {

// The file's settings: parsed anew when the file changed since `lastRead`,
// else taken from it. Opening and fstat never wait, and are all an unchanged
// file costs. Only what was read and parsed is kept, and only from a file that
// had settled; a file that cannot be opened or is too large costs no read and
// is looked at again next time.
Loaded loadObject(const std::filesystem::path& file, std::unique_ptr<JsonDefaultsStore::LastRead>& lastRead) {
    try {
        // A link to a regular file of this user is read and written through;
        // the file it leads to is itself opened without following a link.
        const std::filesystem::path place = posix::ownFileBehindLink(file);
        const std::optional<posix::RegularFile> opened = posix::openRegularFileIfPresent(place, posix::Links::refuse);
        if (!opened) {
            lastRead.reset();
            return {};
        }
        if (lastRead && sameFile(lastRead->info, opened->info()) && lastRead->loaded.place == place) {
            return lastRead->loaded;
        }
        lastRead.reset();
        const auto readAt = std::chrono::system_clock::now();
        Loaded loaded = parseObject(opened->readAll(JsonDefaultsStore::maxFileBytes));
        loaded.place = place;
        loaded.mode = opened->info().st_mode & 0777;
        if (settledWhenRead(opened->info(), readAt)) {
            lastRead =
                std::make_unique<JsonDefaultsStore::LastRead>(JsonDefaultsStore::LastRead{opened->info(), loaded});
        }
        return loaded;
    } catch (const FileSystemError& error) {
        lastRead.reset();
        return {Json::object(), error.what()};
    }
}

}  // namespace

JsonDefaultsStore::JsonDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {}

JsonDefaultsStore::~JsonDefaultsStore() = default;

void JsonDefaultsStore::setNoticeHandler(NoticeHandler handler) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(handler);
}

std::optional<DefaultsValue> JsonDefaultsStore::doObject(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto pending = unsaved_.find(key); pending != unsaved_.end()) return pending->second;
    if (file_.empty()) return std::nullopt;
    const Loaded loaded = loadObject(file_, lastRead_);
    const Json& settings = loaded.settings;
    const auto member = settings.find(std::string(key));
    if (member == settings.end()) return std::nullopt;
    return toValue(*member);
}

void JsonDefaultsStore::doSetBool(std::string_view key, bool value) { store(key, DefaultsValue(value)); }

void JsonDefaultsStore::doSetFloat(std::string_view key, float value) {
    store(key, DefaultsValue(static_cast<double>(value)));
}

void JsonDefaultsStore::store(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    unsaved_.insert_or_assign(std::string(key), std::move(value));
    // No home to keep settings in: this run only.
    if (file_.empty()) throw DefaultsWriteError("no settings file to write to");
    Loaded loaded = loadObject(file_, lastRead_);
    try {
        // Never write over settings that could not be read: they may be one
        // typo away from everything the user set.
        if (loaded.problem) setAside(*loaded.problem);
        // Through a link, the file it leads to is replaced in its own folder,
        // keeping its mode, and the link stays.
        const bool replacing = !loaded.problem && !loaded.place.empty();
        const std::filesystem::path place = replacing ? loaded.place : file_;
        Json settings = std::move(loaded.settings);
        for (const auto& [name, pending] : unsaved_) settings[name] = toJson(pending);
        const std::string text = settings.dump(2) + "\n";
        const std::filesystem::path folder = file_.parent_path();
        if (!posix::makeDirectories(folder)) {
            const int err = errno;
            throw FileSystemError(posix::describeFailure("cannot make the folder", folder, err));
        }
        posix::writeFileAtomically(place, bytesOf(text), replacing ? loaded.mode : std::nullopt);
        unsaved_.clear();
    } catch (const FileSystemError& error) {
        // Kept in unsaved_: this process still reads what it set, and the next write retries.
        const std::string failure = "settings file " + file_.string() + " could not be written (" + error.what() + ")";
        if (notice_ && !writeFailureTold_) {
            notice_(failure + "; settings changed now last only until Orvanta quits");
        }
        writeFailureTold_ = true;
        throw DefaultsWriteError(failure);
    }
}

void JsonDefaultsStore::setAside(const std::string& reason) {
    const std::string stem = file_.filename().string() + ".unreadable-" + fileNameTime();
    std::filesystem::path aside = file_.parent_path() / stem;
    for (int n = 2; isPresent(aside); ++n) {
        if (n > 1000) throw FileSystemError("cannot move " + file_.string() + " aside: too many files set aside");
        aside = file_.parent_path() / (stem + "-" + std::to_string(n));
    }
    if (::rename(file_.c_str(), aside.c_str()) != 0) {
        throw FileSystemError(posix::describeFailure("cannot move aside the unreadable", file_, errno));
    }
    if (notice_) {
        notice_("settings file " + file_.string() + " could not be read (" + reason + "); moved it to " +
                aside.filename().string() + " and started a new one from the defaults");
    }
}

}  // namespace orvanta
