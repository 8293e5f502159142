// JsonDefaultsStore on real files in a temporary config folder (unreadable
// files set aside, never written over; a link to a regular file of this user
// read and written through, a link to anything else set aside), and the
// Boolean reading every store shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/linux/core/json_defaults_store.h"
#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_checks.h"
#include "support/fifo_guard.h"
#include "support/temporary_directory.h"
#include "support/test_runtime.h"

namespace orvanta {
namespace {

using testing::makeFifo;
using testing::readText;
using testing::returnsWithoutWaitingOn;
using testing::TemporaryDirectory;
using testing::writeText;

// Every test gets a fresh temporary folder. The settings file sits three levels below it and none
// of those levels exists yet.
class JsonDefaultsStoreTest : public ::testing::Test {
protected:
    // The declaration order is needed: `file` is built from `temp`, and `store` from `file`, so
    // each member must be initialized before the next.
    TemporaryDirectory temp;
    std::filesystem::path file = temp.path() / "config" / "orvanta" / "defaults.json";
    JsonDefaultsStore store{file};
};

// The panel's switches write settings on the user-interface thread and read
// them back at once: the write, fsync included, is synchronous there.
TEST_F(JsonDefaultsStoreTest, ReadsAndWritesAreBlockingCallsThatTheCallerMayAllowOnTheUserInterfaceThread) {
    // When thread checks are compiled out, no call aborts, so the death expectations below could
    // never pass.
    if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
    // In the threadsafe style the child re-runs the test binary from the start instead of forking
    // the current process, which the test runtime's thread may need.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::TestRuntime runtime;  // makes this thread the user-interface thread
    // Without an allowance, each store call on the user-interface thread aborts with a message
    // that names the method. The parentheses are escaped because the expected text is a regular
    // expression.
    EXPECT_DEATH(store.setBool("orvanta.isEnabled", true), "blocking call \\(DefaultsStore::setBool\\)");
    EXPECT_DEATH(store.setFloat("orvanta.matchThreshold", 0.7f), "blocking call \\(DefaultsStore::setFloat\\)");
    EXPECT_DEATH(store.object("orvanta.isEnabled"), "blocking call \\(DefaultsStore::object\\)");
    // The allowance lasts to the end of the test, so the same calls now run, and the string gives
    // the reason for them.
    ScopedAllowBlocking allow("a setting is on disk when its setter returns");
    store.setBool("orvanta.isEnabled", true);
    store.setFloat("orvanta.matchThreshold", 0.7f);
    // The file is parsed directly rather than through the store, which shows the value is on disk
    // by the time setBool returns.
    EXPECT_EQ(nlohmann::json::parse(readText(file)).value("orvanta.isEnabled", false), true);
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::optional<DefaultsValue>(true));
}

TEST_F(JsonDefaultsStoreTest, MissingFileReadsAsEmpty) {
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
    EXPECT_FALSE(store.boolean("orvanta.isEnabled"));
    EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
}

TEST_F(JsonDefaultsStoreTest, WritesCreateTheFolderAndKeepJsonTypes) {
    store.setBool("orvanta.isEnabled", true);
    store.setFloat("orvanta.matchThreshold", 0.66f);

    const auto json = nlohmann::json::parse(readText(file));
    EXPECT_TRUE(json.at("orvanta.isEnabled").is_boolean());
    EXPECT_TRUE(json.at("orvanta.matchThreshold").is_number_float());
    // The float is compared after narrowing back to float, because 0.66f widened to double is not
    // exactly 0.66, so a comparison in double against 0.66 would fail.
    EXPECT_EQ(static_cast<float>(json.at("orvanta.matchThreshold").get<double>()), 0.66f);

    EXPECT_EQ(store.object("orvanta.isEnabled"), DefaultsValue(true));
    // object returns the widened double, so the expected value is widened the same way.
    EXPECT_EQ(store.object("orvanta.matchThreshold"), DefaultsValue(static_cast<double>(0.66f)));
    // Masking with perms::all drops the non-permission bits. The created folder must be 0700, open
    // to its owner alone.
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// Whole numbers come back as int64, including one beyond 32 bits. Null, lists and objects are not
// setting values and read as absent, just like a missing key.
TEST_F(JsonDefaultsStoreTest, ReadsEveryValueTypeOfAHandWrittenFile) {
    std::filesystem::create_directories(file.parent_path());
    writeText(file, R"({"b": false, "i": 6, "big": -12345678901, "d": 0.5, "s": "yes",
                        "n": null, "list": [1], "map": {"x": 1}})");
    EXPECT_EQ(store.object("b"), DefaultsValue(false));
    EXPECT_EQ(store.object("i"), DefaultsValue(std::int64_t{6}));
    EXPECT_EQ(store.object("big"), DefaultsValue(std::int64_t{-12345678901}));
    EXPECT_EQ(store.object("d"), DefaultsValue(0.5));
    EXPECT_EQ(store.object("s"), DefaultsValue(std::string("yes")));
    EXPECT_EQ(store.object("n"), std::nullopt);
    EXPECT_EQ(store.object("list"), std::nullopt);
    EXPECT_EQ(store.object("map"), std::nullopt);
    EXPECT_EQ(store.object("absent"), std::nullopt);
}

// The store's own earlier write does not hide a later change on disk: the read sees the
// hand-written true.
TEST_F(JsonDefaultsStoreTest, EveryReadSeesTheFileAsItIsNow) {
    store.setBool("orvanta.scanOnLock", false);
    writeText(file, R"({"orvanta.scanOnLock": true})");
    EXPECT_TRUE(store.boolean("orvanta.scanOnLock"));
}

TEST_F(JsonDefaultsStoreTest, AWriteKeepsTheOtherKeysAndLeavesNoTemporaryFile) {
    std::filesystem::create_directories(file.parent_path());
    writeText(file, R"({"orvanta.scanWindowSeconds": 8, "orvanta.other": "kept"})");
    store.setBool("orvanta.didOfferLoginItem", true);

    EXPECT_EQ(store.object("orvanta.scanWindowSeconds"), DefaultsValue(std::int64_t{8}));
    EXPECT_EQ(store.object("orvanta.other"), DefaultsValue(std::string("kept")));
    EXPECT_TRUE(store.boolean("orvanta.didOfferLoginItem"));
    int entries = 0;
    // A count of one means only the settings file is left in the folder after the write.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// `text` nested `depth` lists deep inside the member "deep" of an object that
// also holds "orvanta.isEnabled": true.
std::string nestedSettings(int depth) {
    // Example: depth 2 gives {"orvanta.isEnabled": true, "deep": [[]]}, which counts as three
    // nesting levels with the outer object.
    return R"({"orvanta.isEnabled": true, "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// The files in `folder` whose names start with "defaults.json.unreadable-".
std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("defaults.json.unreadable-")) found.push_back(entry.path());
    }
    // Sorting gives a stable order for tests that compare or index several set-aside files.
    std::sort(found.begin(), found.end());
    return found;
}

// Now as the set-aside files name it: UTC, 20260102T030405Z.
std::string utcNameTime() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // The digits have a fixed width, so comparing these strings orders them by time; the bounds
    // checks further down rely on this.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

struct UnreadableCase {
    const char* what;
    std::string content;
};

// Each case gets its own folder and store, so the first-write-only behaviour is seen afresh every
// time.
TEST(JsonDefaultsStoreUnreadableTest, AFileThatIsNotAJsonObjectReadsAsEmptyAndIsSetAsideBeforeTheFirstWrite) {
    const UnreadableCase cases[] = {
        {"a trailing comma", R"({"orvanta.scanWindowSeconds": 8, "orvanta.isEnabled": true,})"},
        {"NaN", R"({"orvanta.scanWindowSeconds": 8, "orvanta.matchThreshold": NaN})"},
        {"a top-level list", R"([{"orvanta.scanWindowSeconds": 8}])"},
        {"a top-level text", R"("orvanta.scanWindowSeconds")"},
        {"a cut-off file", R"({"orvanta.scanWindowSeconds": 8, "orvanta.isEn)"},
        {"a comment", "// mine\n{\"orvanta.scanWindowSeconds\": 8}"},
        {"no text at all", ""},
        {"nesting deeper than the store reads", nestedSettings(2000)},
        {"valid, but larger than the store reads",
         R"({"orvanta.scanWindowSeconds": 8, "padding": ")" + std::string(JsonDefaultsStore::maxFileBytes, 'x') +
             R"("})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory temp;
        const auto folder = temp.path() / "orvanta";
        const auto file = folder / "defaults.json";
        std::filesystem::create_directories(folder);
        writeText(file, c.content);
        JsonDefaultsStore store{file};
        std::vector<std::string> notices;
        // The handler collects notices so the test can count them and read their text.
        store.setNoticeHandler([&](std::string_view line) { notices.emplace_back(line); });

        // Reading: every setting has its default, and the file stays as it is.
        EXPECT_EQ(store.object("orvanta.scanWindowSeconds"), std::nullopt);
        EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
        EXPECT_EQ(readText(file), c.content);
        EXPECT_TRUE(setAsideFiles(folder).empty());
        EXPECT_TRUE(notices.empty());

        // The first write moves the file aside, whole, under a name that tells when.
        const std::string before = "defaults.json.unreadable-" + utcNameTime();
        store.setBool("orvanta.isEnabled", false);
        const std::string after = "defaults.json.unreadable-" + utcNameTime();
        const auto aside = setAsideFiles(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readText(aside[0]), c.content);
        const std::string name = aside[0].filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(defaults\.json\.unreadable-\d{8}T\d{6}Z)"))) << name;
        EXPECT_LE(before, name);
        EXPECT_LE(name, after);
        // The new file holds only the key just written. Nothing from the unreadable file is
        // carried over, not even its readable-looking first member.
        EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json({{"orvanta.isEnabled", false}}));

        // One line says so, naming both files.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(file.string()), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(name), std::string::npos) << notices[0];
        EXPECT_EQ(notices[0].find('\n'), std::string::npos);

        // Once: the new file is read and kept by the next write.
        store.setFloat("orvanta.matchThreshold", 0.5f);
        EXPECT_EQ(setAsideFiles(folder).size(), 1u);
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(readText(file)),
                  nlohmann::json({{"orvanta.isEnabled", false}, {"orvanta.matchThreshold", 0.5}}));
    }
}

TEST_F(JsonDefaultsStoreTest, ASecondUnreadableFileDoesNotReplaceTheFirstOneSetAside) {
    std::filesystem::create_directories(file.parent_path());
    writeText(file, R"({"first": 1,})");
    store.setBool("orvanta.isEnabled", true);
    // Both unreadable files were seen in the same second, so their set-aside names must still
    // differ or the second would overwrite the first.
    writeText(file, R"({"second": 2,})");  // within the same second, as often as not
    store.setBool("orvanta.isEnabled", true);

    const auto aside = setAsideFiles(file.parent_path());
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{readText(aside[0]), readText(aside[1])};
    // The contents are sorted because, within one second, the name order need not match the order
    // of the writes.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{R"({"first": 1,})", R"({"second": 2,})"}));
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json({{"orvanta.isEnabled", true}}));
}

TEST_F(JsonDefaultsStoreTest, AFileThatCannotBeOpenedIsSetAsideInsteadOfReplaced) {
    // A symbolic link that points at itself: there is something at the path,
    // but it cannot be read.
    std::filesystem::create_directories(file.parent_path());
    // The link names itself relative to its own folder, so resolving it never ends. Something is
    // at the path, yet it cannot be opened.
    std::filesystem::create_symlink(file.filename(), file);
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
    store.setBool("orvanta.isEnabled", true);

    const auto aside = setAsideFiles(file.parent_path());
    ASSERT_EQ(aside.size(), 1u);
    // The link itself is moved aside, and it still names itself.
    EXPECT_TRUE(std::filesystem::is_symlink(aside[0]));
    EXPECT_EQ(std::filesystem::read_symlink(aside[0]), file.filename());
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json({{"orvanta.isEnabled", true}}));
}

TEST_F(JsonDefaultsStoreTest, AFifoAtThePathReadsAsEmptyWithoutWaitingAndIsSetAsideByTheNextWrite) {
    std::filesystem::create_directories(file.parent_path());
    makeFifo(file);
    // A FIFO opened for reading can wait for a writer. The check fails if the call waits on the
    // FIFO at `file`.
    EXPECT_TRUE(returnsWithoutWaitingOn(file, [&] { EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt); }));
    EXPECT_TRUE(returnsWithoutWaitingOn(file, [&] { store.setBool("orvanta.isEnabled", true); }));

    const auto aside = setAsideFiles(file.parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json({{"orvanta.isEnabled", true}}));
}

// The names in `folder`, sorted.
std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One way of placing a link at the settings path, used as a case of the link test below.
struct LinkCase {
    const char* what;
    // Makes the link at `file` (its folder exists) to a settings file under
    // `dotfiles`; returns the file the link leads to.
    std::function<std::filesystem::path(const std::filesystem::path& file, const std::filesystem::path& dotfiles)> link;
};

// A dotfile manager's link: the settings are read from the file it leads to,
// and written there, in its own folder; the link stays as it was.
TEST(JsonDefaultsStoreLinkTest, ALinkToARegularFileOfThisUserIsReadAndWrittenThrough) {
    const LinkCase cases[] = {
        {"an absolute link",
         [](const std::filesystem::path& file, const std::filesystem::path& dotfiles) {
             std::filesystem::create_symlink(dotfiles / "defaults.json", file);
             return dotfiles / "defaults.json";
         }},
        {"a relative link",
         [](const std::filesystem::path& file, const std::filesystem::path& dotfiles) {
             // Resolved from the link's folder config/orvanta, two levels up reaches the temporary
             // root and then dotfiles/defaults.json, the same file the absolute case names.
             std::filesystem::create_symlink("../../dotfiles/defaults.json", file);
             return dotfiles / "defaults.json";
         }},
        {"a link to a link",
         [](const std::filesystem::path& file, const std::filesystem::path& dotfiles) {
             // Two hops: the settings path leads to current.json, which leads to the real file.
             std::filesystem::create_symlink(dotfiles / "defaults.json", dotfiles / "current.json");
             std::filesystem::create_symlink(dotfiles / "current.json", file);
             return dotfiles / "defaults.json";
         }},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory temp;
        const auto dotfiles = temp.path() / "dotfiles";
        const auto file = temp.path() / "config" / "orvanta" / "defaults.json";
        std::filesystem::create_directories(dotfiles);
        std::filesystem::create_directories(file.parent_path());
        writeText(dotfiles / "defaults.json", R"({"orvanta.isEnabled": true, "mine": "kept"})");
        const auto target = c.link(file, dotfiles);
        // The link text is saved so the test can show that the write left the link unchanged.
        const auto linkText = std::filesystem::read_symlink(file);
        JsonDefaultsStore store{file};
        std::vector<std::string> notices;
        store.setNoticeHandler([&](std::string_view line) { notices.emplace_back(line); });

        EXPECT_EQ(store.object("orvanta.isEnabled"), std::optional<DefaultsValue>(true));
        store.setBool("orvanta.scanOnLock", true);

        EXPECT_TRUE(std::filesystem::is_symlink(file)) << "the link stays";
        EXPECT_EQ(std::filesystem::read_symlink(file), linkText) << "and leads where it led";
        // The write merges into the target: the key not written by the store and the key that was
        // already there both stay.
        EXPECT_EQ(nlohmann::json::parse(readText(target)),
                  nlohmann::json({{"orvanta.isEnabled", true}, {"mine", "kept"}, {"orvanta.scanOnLock", true}}));
        // The only entry in the link's folder is the link, so the write happened in the target's
        // own folder.
        EXPECT_EQ(folderNames(file.parent_path()), std::vector<std::string>{"defaults.json"})
            << "nothing set aside, no temporary file beside the link";
        EXPECT_TRUE(notices.empty());
        EXPECT_TRUE(store.boolean("orvanta.scanOnLock"));

        // The file is changed by hand, through the link: the next read sees it.
        writeText(target, R"({"orvanta.isEnabled": false})");
        EXPECT_EQ(store.object("orvanta.isEnabled"), std::optional<DefaultsValue>(false));
    }
}

// One way of placing something at the settings path that must not be read, used as a case of the
// test below.
struct RefusedLinkCase {
    const char* what;
    // Makes the link at `file` to something that cannot be the settings,
    // under `elsewhere`; nothing when this machine cannot make it.
    std::function<bool(const std::filesystem::path& file, const std::filesystem::path& elsewhere)> link;
};

// Anything but a regular file of this user behind a link reads as empty, is
// never waited on, and the next write sets the link aside as it sets aside
// any unreadable file; what the link led to is left as it was.
TEST(JsonDefaultsStoreLinkTest, ALinkToAnythingElseIsSetAside) {
    const RefusedLinkCase cases[] = {
        {"a link to nothing",
         [](const std::filesystem::path& file, const std::filesystem::path& elsewhere) {
             std::filesystem::create_symlink(elsewhere / "absent.json", file);
             // Each case returns whether it could be built; false makes the loop skip it.
             return true;
         }},
        {"a link loop",
         [](const std::filesystem::path& file, const std::filesystem::path& elsewhere) {
             // back.json leads to the settings path and the settings path leads to back.json, so
             // neither ever resolves.
             std::filesystem::create_symlink(file, elsewhere / "back.json");
             std::filesystem::create_symlink(elsewhere / "back.json", file);
             return true;
         }},
        {"a link to a FIFO",
         [](const std::filesystem::path& file, const std::filesystem::path& elsewhere) {
             makeFifo(elsewhere / "fifo");
             std::filesystem::create_symlink(elsewhere / "fifo", file);
             return true;
         }},
        {"a link to a device",
         [](const std::filesystem::path& file, const std::filesystem::path&) {
             // /dev/null is a device, not a regular file, and leads outside the temporary folder.
             std::filesystem::create_symlink("/dev/null", file);
             return true;
         }},
        {"a link to a folder",
         [](const std::filesystem::path& file, const std::filesystem::path& elsewhere) {
             std::filesystem::create_directories(elsewhere / "folder");
             std::filesystem::create_symlink(elsewhere / "folder", file);
             return true;
         }},
        {"a link to another user's file",
         [](const std::filesystem::path& file, const std::filesystem::path& elsewhere) {
             writeText(elsewhere / "theirs.json", R"({"orvanta.isEnabled": true})");
             // Giving a file to another owner needs privilege, so for a normal user the case
             // reports false and is skipped.
             if (::chown((elsewhere / "theirs.json").c_str(), 4242, 4242) != 0) return false;
             std::filesystem::create_symlink(elsewhere / "theirs.json", file);
             return true;
         }},
    };
    for (const RefusedLinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory temp;
        const auto elsewhere = temp.path() / "elsewhere";
        const auto file = temp.path() / "config" / "orvanta" / "defaults.json";
        std::filesystem::create_directories(elsewhere);
        std::filesystem::create_directories(file.parent_path());
        if (!c.link(file, elsewhere)) {
            std::cout << "skipped " << c.what << ": only root can give a file to another user\n";
            continue;
        }
        const auto linkText = std::filesystem::read_symlink(file);
        // Together with the comparison further down, this shows the store made, moved or deleted
        // nothing where the link led.
        const auto before = folderNames(elsewhere);
        JsonDefaultsStore store{file};
        std::vector<std::string> notices;
        store.setNoticeHandler([&](std::string_view line) { notices.emplace_back(line); });

        const auto readAndWrite = [&] {
            EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
            store.setBool("orvanta.scanOnLock", true);
        };
        // Only the FIFO case can block, so only its calls go through the waiting check.
        if (std::filesystem::is_fifo(elsewhere / "fifo")) {
            EXPECT_TRUE(returnsWithoutWaitingOn(elsewhere / "fifo", readAndWrite));
        } else {
            readAndWrite();
        }

        const auto aside = setAsideFiles(file.parent_path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(std::filesystem::is_symlink(aside[0]));
        EXPECT_EQ(std::filesystem::read_symlink(aside[0]), linkText) << "the link itself is set aside";
        // symlink_status does not follow links: the path now holds a regular file of the store's
        // own, no longer a link.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        // Only the key just written is in the new file. Nothing was read through the refused link,
        // not even the other user's true.
        EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json({{"orvanta.scanOnLock", true}}));
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(folderNames(elsewhere), before) << "nothing is made or removed where the link led";
        // This check runs only in the case that made theirs.json, and shows its content is
        // untouched.
        if (std::filesystem::is_regular_file(elsewhere / "theirs.json")) {
            EXPECT_EQ(readText(elsewhere / "theirs.json"), R"({"orvanta.isEnabled": true})");
        }
    }
}

// Bytes this process has read from files so far, as the kernel counts them.
std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// Uses the kernel's rchar byte count, not timing, to show that repeated reads of an unchanged file
// are not parsed again from disk.
TEST_F(JsonDefaultsStoreTest, AnUnchangedFileIsReadOnceNotAtEveryRead) {
    std::filesystem::create_directories(file.parent_path());
    const auto settings = [](int seconds) {
        // The half-megabyte of padding makes a full reread stand out from the small reads that
        // stat and open may cause.
        return R"({"orvanta.scanWindowSeconds": )" + std::to_string(seconds) + R"(, "padding": ")" +
               std::string(512 * 1024, 'x') + R"("})";
    };
    writeText(file, settings(8));
    // Written an hour ago: settled, as a settings file is between the user's edits.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(store.object("orvanta.scanWindowSeconds"), DefaultsValue(std::int64_t{8}));

    const std::uint64_t before = bytesReadSoFar();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(store.object("orvanta.scanWindowSeconds"), DefaultsValue(std::int64_t{8}));
    // Forty full rereads would come to about 20 MiB, far above the 64 KiB allowed.
    EXPECT_LT(bytesReadSoFar() - before, 64u * 1024u) << "forty reads of a 512 KiB file";

    // A hand edit of the same size counts at once.
    writeText(file, settings(9));
    EXPECT_EQ(store.object("orvanta.scanWindowSeconds"), DefaultsValue(std::int64_t{9}));
}

TEST_F(JsonDefaultsStoreTest, NestingUpToTheBoundIsReadAndBracketsInTextsDoNotCount) {
    std::filesystem::create_directories(file.parent_path());
    // The settings object is one level; 63 lists inside it make 64.
    writeText(file, nestedSettings(JsonDefaultsStore::maxNestingDepth - 1));
    EXPECT_EQ(store.object("orvanta.isEnabled"), DefaultsValue(true));
    writeText(file, nestedSettings(JsonDefaultsStore::maxNestingDepth));
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);

    const std::string brackets(5000, '[');
    // The 5000 opening brackets, the escaped quote and the [{ are inside a string, so they must
    // not count as nesting.
    writeText(file, R"({"orvanta.isEnabled": true, "note": ")" + brackets + R"(\"[{"})");
    EXPECT_EQ(store.object("orvanta.isEnabled"), DefaultsValue(true));
    store.setBool("orvanta.scanOnLock", true);
    // A readable file is never set aside, however odd its text looks.
    EXPECT_TRUE(setAsideFiles(file.parent_path()).empty());
    // The escaped quote in the file comes back as a plain quote in the value.
    EXPECT_EQ(store.object("note"), DefaultsValue(brackets + "\"[{"));
}

TEST_F(JsonDefaultsStoreTest, AValueThatCannotBeWrittenStaysVisibleAndIsSavedLater) {
    // A file where the folder should be: nothing can be written below it (also as root).
    std::filesystem::create_directories(file.parent_path().parent_path());
    // A plain file takes the folder's place, so the folder cannot be made at all.
    writeText(file.parent_path(), "in the way");

    store.setBool("orvanta.isEnabled", true);
    // The failed write still leaves the value readable from memory.
    EXPECT_TRUE(store.boolean("orvanta.isEnabled"));

    // With the blocker gone, the next write succeeds and saves the earlier value kept in memory
    // along with the new one.
    std::filesystem::remove(file.parent_path());
    store.setFloat("orvanta.matchThreshold", 0.5f);
    const auto json = nlohmann::json::parse(readText(file));
    EXPECT_EQ(json.at("orvanta.isEnabled"), true);
    EXPECT_EQ(json.at("orvanta.matchThreshold"), 0.5);
}

TEST(JsonDefaultsStoreWithoutFileTest, KeepsValuesInMemory) {
    // An empty path gives a store with no file. Values live only in memory for as long as the
    // store does.
    JsonDefaultsStore store{std::filesystem::path()};
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
    store.setBool("orvanta.isEnabled", true);
    EXPECT_TRUE(store.boolean("orvanta.isEnabled"));
}

struct BooleanCase {
    std::optional<DefaultsValue> value;
    bool expected;
};

TEST(BooleanReadingTest, ConvertsNumbersAndTexts) {
    // Absent reads as false. Any nonzero number reads as true. Texts read as true only for true,
    // yes or 1 in any letter case; a leading space, an empty text or another number written as
    // text reads as false.
    const BooleanCase cases[] = {
        {std::nullopt, false},
        {DefaultsValue(true), true},
        {DefaultsValue(false), false},
        {DefaultsValue(std::int64_t{0}), false},
        {DefaultsValue(std::int64_t{1}), true},
        {DefaultsValue(std::int64_t{-3}), true},
        {DefaultsValue(0.0), false},
        {DefaultsValue(0.25), true},
        {DefaultsValue(std::string("true")), true},
        {DefaultsValue(std::string("TRUE")), true},
        {DefaultsValue(std::string("Yes")), true},
        {DefaultsValue(std::string("1")), true},
        {DefaultsValue(std::string("no")), false},
        {DefaultsValue(std::string("false")), false},
        {DefaultsValue(std::string("2")), false},
        {DefaultsValue(std::string(" true")), false},
        {DefaultsValue(std::string("")), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(booleanReading(c.value), c.expected)
            << (c.value ? std::visit([](const auto& v) { return ::testing::PrintToString(v); }, *c.value) : "absent");
    }
}

TEST_F(JsonDefaultsStoreTest, BooleanReadingAppliesToStoredValues) {
    std::filesystem::create_directories(file.parent_path());
    // The list under "f" reads as absent, so it reads as false even though it holds true.
    writeText(file, R"({"a": 1, "b": 0, "c": "YES", "d": "nope", "e": 2.5, "f": [true]})");
    EXPECT_TRUE(store.boolean("a"));
    EXPECT_FALSE(store.boolean("b"));
    EXPECT_TRUE(store.boolean("c"));
    EXPECT_FALSE(store.boolean("d"));
    EXPECT_TRUE(store.boolean("e"));
    EXPECT_FALSE(store.boolean("f"));
}

}  // namespace
}  // namespace orvanta
