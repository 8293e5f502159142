// DefaultsStore in a JSON file (by default ~/.config/orvanta/defaults.json).
//
// The file is one JSON object whose members are the settings; a value keeps
// its JSON type (true, 6, 0.62, "text"). Every read looks at the file again,
// so a hand edit counts at once, but reads and parses it only when it changed
// since the last read (another file, size, modification or change time) or
// had been modified within two seconds of that read (file times tick
// coarsely); every write replaces the file atomically. A missing file reads
// as empty.
//
// The file may be a symbolic link to a regular file of this user, as dotfile
// managers keep it: the settings are read from the file it leads to, and a
// write replaces that file atomically in its own folder (a temporary file
// there, flushed, renamed over it), so the link stays. A file replaced keeps
// its permission bits; a new one is made 0600. The file is opened
// without waiting, and only a regular file of at most maxFileBytes is read: a
// FIFO, a device, a link to one or a huge file there cannot hold up the caller
// (the user-interface thread reads settings).
//
// A file that is there but cannot be taken as the settings (not valid JSON,
// such as a trailing comma or NaN; valid JSON that is not an object; nesting
// deeper than maxNestingDepth; not a regular file; a link to nothing, a link
// loop, or a link to something that is not a regular file or is another
// user's; larger than maxFileBytes; a read error) also reads as empty, so
// every setting has its default, but it is never written over: the next write
// first renames what is at the path (the link itself, for a link) to
// "defaults.json.unreadable-<UTC time>" beside it (for example
// defaults.json.unreadable-20260102T030405Z, a name that sorts by time) and
// tells the notice handler in one line. The new file then holds only what was
// written since.
//
// When the file cannot be written (a folder this user may not write, a link
// into one, a file where the folder should be, a full disk, an unreadable file
// that cannot be moved aside), the value is kept in memory and read from
// there, and goes to disk with the next write that succeeds. The first such
// failure of the store is told to the notice handler in one line, which names
// the file and the system's reason:
//   settings file /home/me/.config/orvanta/defaults.json could not be written
//   (cannot write /home/me/dotfiles/defaults.json: Permission denied); settings
//   changed now last only until Orvanta quits
// setBoolChecked also throws DefaultsWriteError for every write that failed.
// A store made with an empty path keeps everything in memory, and its
// setBoolChecked always throws.
//
//   JsonDefaultsStore store(*paths.defaultsFile());
//   store.setNoticeHandler([](std::string_view line) { AppLog::log(line); });
//   store.setBool("orvanta.isEnabled", true);
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/defaults_store.h"

namespace orvanta {

class JsonDefaultsStore final : public DefaultsStore {
public:
    // Objects and lists nested deeper than this make the file unreadable.
    // Settings are one flat object; the bound keeps a hostile file from making
    // a write build a huge text.
    static constexpr int maxNestingDepth = 64;
    // A larger file is not read. The settings are a handful of keys, a few
    // hundred bytes; a megabyte leaves room for any hand-made file and still
    // reads in a moment.
    static constexpr std::size_t maxFileBytes = 1u << 20;

    using NoticeHandler = std::function<void(std::string_view line)>;

    explicit JsonDefaultsStore(std::filesystem::path file);
    ~JsonDefaultsStore() override;
    JsonDefaultsStore(const JsonDefaultsStore&) = delete;
    JsonDefaultsStore& operator=(const JsonDefaultsStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Receives the one line that says an unreadable file was set aside, and
    // the one that says a write failed, at the first failure only. Called on
    // the writing thread with the store locked: it must not use the store.
    void setNoticeHandler(NoticeHandler handler);

    // The file as last read, kept while the file stays the same (the
    // implementation's; declared here for the reading function to name it).
    struct LastRead;

private:
    std::optional<DefaultsValue> doObject(std::string_view key) const override;
    void doSetBool(std::string_view key, bool value) override;
    void doSetFloat(std::string_view key, float value) override;

    // Keeps the value and writes every value kept; throws DefaultsWriteError.
    void store(std::string_view key, DefaultsValue value);
    // Renames the unreadable file aside and reports it; throws FileSystemError when it stays.
    void setAside(const std::string& reason);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<LastRead> lastRead_;  // under mutex_
    std::map<std::string, DefaultsValue, std::less<>> unsaved_;
    NoticeHandler notice_;
    bool writeFailureTold_ = false;  // the notice handler heard of a failed write
};

}  // namespace orvanta
