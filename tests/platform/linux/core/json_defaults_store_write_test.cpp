// JsonDefaultsStore's writes on real files: a file that cannot be written is
// told once, with the file and the system's reason, and every checked write
// throws while the value stays readable; a file replaced keeps its mode, also
// the file behind a link. Folders that may not be written are tried as a
// normal user (root writes anywhere).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/core/json_defaults_store.h"
#include "support/file_modes.h"
#include "support/normal_user.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::readText;
using testing::writeText;

constexpr fs::perms readOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;
const std::string settings = R"({"mine": "kept"})";
const std::string tail = "; settings changed now last only until Orvanta quits";

// Every name under `root` with its content (files) or target (links).
std::string snapshot(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        if (entry.is_symlink()) {
            entries.push_back(relative.string() + " -> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_regular_file()) {
            entries.push_back(relative.string() + ": " + readText(entry.path()));
        } else {
            entries.push_back(relative.string() + "/");
        }
    }
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& entry : entries) text += entry + "\n";
    return text;
}

struct UnwritableCase {
    const char* what;
    // Arranges the folders under `root` for the settings file `file`; returns
    // the failure the store must report, before the tail of the notice.
    std::function<std::string(const fs::path& root, const fs::path& file)> arrange;
};

// Writes to a settings file that cannot be written keep the value in memory,
// tell the notice handler once which file and why, and make every checked
// write throw that reason; nothing on disk changes.
TEST(JsonDefaultsStoreWriteTest, AFileThatCannotBeWrittenIsToldOnceWithItsReason) {
    const UnwritableCase cases[] = {
        {"a file where the settings folder should be",  // stops root as well
         [](const fs::path&, const fs::path& file) {
             fs::create_directories(file.parent_path().parent_path());
             writeText(file.parent_path(), "in the way");
             return "settings file " + file.string() + " could not be written (cannot make the folder " +
                    file.parent_path().string() + ": File exists)";
         }},
        {"a settings folder the user may not write",
         [](const fs::path&, const fs::path& file) {
             fs::create_directories(file.parent_path());
             writeText(file, settings);
             fs::permissions(file.parent_path(), readOnlyFolder);
             return "settings file " + file.string() + " could not be written (cannot write " + file.string() +
                    ": Permission denied)";
         }},
        {"a config folder the user may not write, no settings folder yet",
         [](const fs::path&, const fs::path& file) {
             fs::create_directories(file.parent_path().parent_path());
             fs::permissions(file.parent_path().parent_path(), readOnlyFolder);
             return "settings file " + file.string() + " could not be written (cannot make the folder " +
                    file.parent_path().string() + ": Permission denied)";
         }},
        {"a link into a folder the user may not write",
         [](const fs::path& root, const fs::path& file) {
             const fs::path target = root / "dotfiles" / "defaults.json";
             fs::create_directories(target.parent_path());
             fs::create_directories(file.parent_path());
             writeText(target, settings);
             fs::create_symlink(target, file);
             fs::permissions(target.parent_path(), readOnlyFolder);
             return "settings file " + file.string() + " could not be written (cannot write " + target.string() +
                    ": Permission denied)";
         }},
        {"an unreadable file that cannot be moved aside",
         [](const fs::path&, const fs::path& file) {
             fs::create_directories(file.parent_path());
             writeText(file, "{\"mine\": ");
             fs::permissions(file.parent_path(), readOnlyFolder);
             return "settings file " + file.string() + " could not be written (cannot move aside the unreadable " +
                    file.string() + ": Permission denied)";
         }},
    };
    for (const UnwritableCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::NormalUserFolder root;
        const fs::path file = root.path() / "config" / "orvanta" / "defaults.json";
        const std::string failure = c.arrange(root.path(), file);
        const std::string before = snapshot(root.path());

        const std::string seen = testing::asNormalUser(root, [&] {
            JsonDefaultsStore store{file};
            std::vector<std::string> notices;
            store.setNoticeHandler([&](std::string_view line) { notices.emplace_back(line); });
            store.setBool("orvanta.isEnabled", true);
            store.setFloat("orvanta.matchThreshold", 0.5f);
            std::string checked = "no exception";
            try {
                store.setBoolChecked("orvanta.didOfferLoginItem", true);
            } catch (const DefaultsWriteError& error) {
                checked = error.what();
            }
            std::ostringstream out;
            out << "notices: " << notices.size() << "\n";
            for (const auto& line : notices) out << line << "\n";
            out << "checked: " << checked << "\n";
            out << "read back: " << store.boolean("orvanta.isEnabled") << store.boolean("orvanta.didOfferLoginItem")
                << "\n";
            return out.str();
        });

        EXPECT_EQ(seen, "notices: 1\n" + failure + tail + "\nchecked: " + failure + "\nread back: 11\n");
        EXPECT_EQ(snapshot(root.path()), before) << "nothing written, moved or left behind";
    }
}

// Once the file can be written, a write puts every value kept in memory
// there, and a checked write no longer throws; no second notice comes.
TEST(JsonDefaultsStoreWriteTest, ValuesKeptInMemoryAreSavedByTheFirstWriteThatSucceeds) {
    testing::TemporaryDirectory root;
    const fs::path file = root.path() / "config" / "orvanta" / "defaults.json";
    fs::create_directories(file.parent_path().parent_path());
    writeText(file.parent_path(), "in the way");
    JsonDefaultsStore store{file};
    std::vector<std::string> notices;
    store.setNoticeHandler([&](std::string_view line) { notices.emplace_back(line); });

    EXPECT_THROW(store.setBoolChecked("orvanta.didOfferLoginItem", true), DefaultsWriteError);
    store.setBool("orvanta.isEnabled", true);
    EXPECT_EQ(notices.size(), 1u);

    fs::remove(file.parent_path());
    EXPECT_NO_THROW(store.setBoolChecked("orvanta.scanOnLock", true));
    EXPECT_EQ(nlohmann::json::parse(readText(file)),
              nlohmann::json({{"orvanta.didOfferLoginItem", true}, {"orvanta.isEnabled", true},
                              {"orvanta.scanOnLock", true}}));
    EXPECT_EQ(notices.size(), 1u);
}

TEST(JsonDefaultsStoreWriteTest, AStoreWithoutAFileThrowsOnEveryCheckedWrite) {
    JsonDefaultsStore store{fs::path()};
    EXPECT_THROW(store.setBoolChecked("orvanta.didOfferLoginItem", true), DefaultsWriteError);
    EXPECT_TRUE(store.boolean("orvanta.didOfferLoginItem")) << "kept for this run";
}

struct ModeCase {
    const char* what;
    bool throughLink;
    fs::perms mode;
};

// A file replaced by a write keeps the permission bits it had, also the file
// a link leads to, which the user may have made readable for others; a new
// file is made for its user alone.
TEST(JsonDefaultsStoreWriteTest, AReplacedFileKeepsItsMode) {
    using P = fs::perms;
    const ModeCase cases[] = {
        {"a link to a file readable by everyone", true, P::owner_read | P::owner_write | P::group_read | P::others_read},
        {"a link to a file readable by its group", true, P::owner_read | P::owner_write | P::group_read},
        {"a link to a private file", true, P::owner_read | P::owner_write},
        {"a file readable by everyone", false, P::owner_read | P::owner_write | P::group_read | P::others_read},
        {"a private file", false, P::owner_read | P::owner_write},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryDirectory root;
        const fs::path file = root.path() / "config" / "orvanta" / "defaults.json";
        const fs::path target = c.throughLink ? root.path() / "dotfiles" / "defaults.json" : file;
        fs::create_directories(file.parent_path());
        fs::create_directories(target.parent_path());
        writeText(target, settings);
        fs::permissions(target, c.mode);
        if (c.throughLink) fs::create_symlink(target, file);

        JsonDefaultsStore store{file};
        store.setBool("orvanta.isEnabled", true);

        EXPECT_EQ(nlohmann::json::parse(readText(target)),
                  nlohmann::json({{"mine", "kept"}, {"orvanta.isEnabled", true}}));
        EXPECT_EQ(modeOf(target), static_cast<int>(c.mode));
        EXPECT_EQ(fs::is_symlink(file), c.throughLink);
    }

    testing::TemporaryDirectory root;
    const fs::path file = root.path() / "orvanta" / "defaults.json";
    testing::ScopedUmask open(0);
    JsonDefaultsStore{file}.setBool("orvanta.isEnabled", true);
    EXPECT_EQ(modeOf(file), 0600) << "a new file";
}

}  // namespace
}  // namespace orvanta
