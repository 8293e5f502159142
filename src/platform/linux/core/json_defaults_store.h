// DefaultsStore in a JSON file (by default ~/.config/orvanta/defaults.json).
//
// The file is one JSON object whose members are the settings; a value keeps
// its JSON type (true, 6, 0.62, "text"). Every read reads the file again, so a
// hand edit counts at once; every write replaces the file atomically. A file
// that is missing or not a JSON object reads as empty, and the next write
// replaces it.
//
// When the file cannot be written (a read-only folder, a full disk), the value
// is kept in memory and read from there, and goes to disk with the next write
// that succeeds. A store made with an empty path keeps everything in memory.
//
//   JsonDefaultsStore store(*paths.defaultsFile());
//   store.setBool("orvanta.isEnabled", true);
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/core/defaults_store.h"

namespace orvanta {

class JsonDefaultsStore final : public DefaultsStore {
public:
    explicit JsonDefaultsStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<DefaultsValue> object(std::string_view key) const override;
    void setBool(std::string_view key, bool value) override;
    void setFloat(std::string_view key, float value) override;

private:
    void store(std::string_view key, DefaultsValue value);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> unsaved_;
};

}  // namespace orvanta
