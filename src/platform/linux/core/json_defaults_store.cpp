// JsonDefaultsStore: settings as members of one JSON object, replaced atomically.
#include "platform/linux/core/json_defaults_store.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/file_system.h"
#include "platform/linux/core/posix_files.h"

namespace orvanta {

namespace {

using Json = nlohmann::json;

// The file's object, or an empty one when it is missing, unreadable or not an object.
Json loadObject(const std::filesystem::path& file) {
    Bytes content;
    try {
        content = posix::readWholeFile(file);
    } catch (const FileSystemError&) {
        return Json::object();
    }
    Json parsed = Json::parse(content.begin(), content.end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return Json::object();
    return parsed;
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

std::optional<DefaultsValue> JsonDefaultsStore::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto pending = unsaved_.find(key); pending != unsaved_.end()) return pending->second;
    if (file_.empty()) return std::nullopt;
    const Json settings = loadObject(file_);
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
    Json settings = loadObject(file_);
    for (const auto& [name, pending] : unsaved_) settings[name] = toJson(pending);
    const std::string text = settings.dump(2) + "\n";
    try {
        posix::makeDirectories(file_.parent_path());
        posix::writeFileAtomically(file_, bytesOf(text));
        unsaved_.clear();
    } catch (const FileSystemError&) {
        // Kept in unsaved_: this process still reads what it set, and the next write retries.
    }
}

}  // namespace orvanta
