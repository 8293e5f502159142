// LinuxCoreServices at start: Orvanta's folders from earlier runs are made
// private and lose the temporary files of writes that a kill cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "build_facts.h"
#include "platform/core/login_item_service.h"
#include "platform/linux/core/linux_core_services.h"
#include "platform/linux/core/posix_files.h"
#include "support/file_modes.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::readText;
using testing::ScopedUmask;
using testing::TemporaryDirectory;
using testing::writeText;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // Only the name pointer is stored, not a copy, so the caller's string must outlive this
    // object; the string literals used here do.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // getenv gives null for an unset variable and leaves previous_ empty, so the destructor
        // can tell "was unset" apart from "was set to an empty string".
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        // Put back the value from before the test, or remove the variable if it had none.
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the old value a second time, perhaps after another object changed it,
    // so copying is refused.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// The names in `dir`, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // directory_iterator has no fixed order; sorting lets the tests compare against a literal
    // vector.
    std::sort(names.begin(), names.end());
    return names;
}

// Starts an atomic write of `file` in a child process that the kernel kills
// part way through (its file size limit is below the content's size), as a
// kill or a power cut would; returns the temporary file it left behind.
fs::path leftoverOfAKilledWrite(const fs::path& file) {
    // Snapshot of the folder taken before the child runs; the leftover is then found as a name not
    // in it.
    const auto before = namesIn(file.parent_path());
    const pid_t child = ::fork();
    if (child == 0) {
        // A zero core limit means the killed child writes no core file that would also show up as
        // a new name.
        const rlimit noCore{0, 0};
        // The 1024-byte file size limit is far below the 64 KiB content, so the kernel sends
        // SIGXFSZ once the temporary file would pass 1024 bytes. That kills the child before the
        // rename, and the real file keeps its old content.
        const rlimit small{1024, 1024};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        // If the write threw instead of being killed, the child still ends through _exit rather
        // than returning into the test framework's code in the forked copy.
        try {
            posix::writeFileAtomically(file, Bytes(64 * 1024, 'x'));
        } catch (...) {
        }
        ::_exit(0);  // not reached: SIGXFSZ ends the write
    }
    int status = 0;
    // Reaps this one child; status then records how it ended.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // Only a death by SIGXFSZ counts; a normal exit would mean the write finished, and no
    // temporary file would be left to find.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    // Returns the first name that was not in the snapshot.
    for (const auto& name : namesIn(file.parent_path())) {
        if (std::find(before.begin(), before.end(), name) == before.end()) return file.parent_path() / name;
    }
    ADD_FAILURE() << "the killed write left nothing behind";
    // An empty path makes the callers' fs::exists assertions fail.
    return {};
}

// Members are built in declaration order: temp first, then the paths inside it, then the variables
// that point the XDG folders at them. Destruction runs in reverse, so the variables are restored
// before the folder goes. The XDG folders themselves are not created here.
class LinuxCoreServicesStartTest : public ::testing::Test {
protected:
    TemporaryDirectory temp;
    fs::path state = temp.path() / "state";
    fs::path data = temp.path() / "data";
    fs::path config = temp.path() / "config";
    ScopedVariable stateHome{"XDG_STATE_HOME", state.string()};
    ScopedVariable dataHome{"XDG_DATA_HOME", data.string()};
    ScopedVariable configHome{"XDG_CONFIG_HOME", config.string()};
};

TEST_F(LinuxCoreServicesStartTest, OwnFoldersOfEarlierRunsAreMadePrivateAndLoseLeftovers) {
    // With umask 0, any 0700 seen afterwards comes from LinuxCoreServices and not from the umask.
    ScopedUmask wideOpen(0);
    const fs::path logDir = state / "Orvanta";
    const fs::path dataDir = data / "Orvanta";
    const fs::path configDir = config / "orvanta";
    for (const auto& dir : {logDir, dataDir, configDir}) {
        fs::create_directories(dir);
        // Both the user's XDG folder and the Orvanta folder start at 0755; afterwards only the
        // Orvanta folder may have changed.
        fs::permissions(dir.parent_path(), fs::perms(0755));
        fs::permissions(dir, fs::perms(0755));
    }
    writeText(logDir / "orvanta.log", "old line\n");
    writeText(dataDir / "face-identities.enc", "sealed");
    writeText(configDir / "defaults.json", R"({"orvanta.isEnabled": true})");
    // Each leftover is made beside its own file; since the kill came before the rename, both real
    // files keep the content written above.
    const fs::path killedSettings = leftoverOfAKilledWrite(configDir / "defaults.json");
    const fs::path killedFaces = leftoverOfAKilledWrite(dataDir / "face-identities.enc");
    ASSERT_TRUE(fs::exists(killedSettings));
    ASSERT_TRUE(fs::exists(killedFaces));
    // Things that only look alike stay.
    writeText(configDir / ".defaults.json.swp", "an editor's");
    // These names look like leftovers but lack the exact shape that isAtomicWriteLeftover matches
    // (see the last test), so they must survive.
    writeText(configDir / ".defaults.json.backup", "the user's copy");
    writeText(dataDir / ".notes.txt.old123", "the user's notes");
    // This folder and the link below do match the pattern; the expected listing keeps both, so a
    // matching name alone is not enough for removal.
    fs::create_directory(configDir / ".folder.orvanta-tmp-abcdef");
    fs::create_symlink("defaults.json", configDir / ".link.orvanta-tmp-abcdef");

    // Only construction runs; making the folders private and removing leftovers happens at start.
    LinuxCoreServices core;

    for (const auto& dir : {logDir, dataDir, configDir}) {
        EXPECT_EQ(modeOf(dir), 0700) << dir;
        EXPECT_EQ(modeOf(dir.parent_path()), 0755) << "the user's own folder " << dir.parent_path();
    }
    // The log folder had no leftover and keeps its log unchanged.
    EXPECT_EQ(namesIn(logDir), std::vector<std::string>{"orvanta.log"});
    EXPECT_EQ(namesIn(dataDir), (std::vector<std::string>{".notes.txt.old123", "face-identities.enc"}));
    EXPECT_EQ(namesIn(configDir), (std::vector<std::string>{".defaults.json.backup", ".defaults.json.swp",
                                                            ".folder.orvanta-tmp-abcdef", ".link.orvanta-tmp-abcdef",
                                                            "defaults.json"}));
    // The settings keep their pre-kill content, and the defaults loaded at start read them.
    EXPECT_EQ(readText(configDir / "defaults.json"), R"({"orvanta.isEnabled": true})");
    EXPECT_TRUE(core.defaults().boolean("orvanta.isEnabled"));
}

// The XDG folders are never created here; starting must not create them either.
TEST_F(LinuxCoreServicesStartTest, FoldersThatAreNotThereAreNotMade) {
    LinuxCoreServices core;
    EXPECT_FALSE(fs::exists(state));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(LinuxCoreServicesStartTest, TheLoginItemIsAnAutostartEntryThatStartsThisProgram) {
    LinuxCoreServices core;
    PlatformServices services;
    // fill hands the core services to the collection; ASSERT_NO_THROW ends the test before the
    // reference is taken if loginItems() throws.
    core.fill(services);
    ASSERT_NO_THROW(services.loginItems());
    LoginItemService& items = services.loginItems();

    items.registerItem();

    // XDG_CONFIG_HOME points at config, so the entry is config/autostart/<bundle
    // identifier>.desktop.
    const fs::path entry = config / "autostart" / (std::string(BuildFacts::bundleIdentifier) + ".desktop");
    const std::string text = readText(entry);
    // This program lies in the build tree, so the entry names the installed
    // program where one is installed (as scripts/run leaves it), else this one.
    const fs::path installed = BuildFacts::installedProgram;
    // Counts as installed only when a regular file is there and this user may execute it.
    const bool isInstalled = fs::is_regular_file(installed) && ::access(installed.c_str(), X_OK) == 0;
    // /proc/self/exe links to the running test program's own executable.
    const std::string program = isInstalled ? installed.string() : fs::read_symlink("/proc/self/exe").string();
    // The newlines around the quoted Exec line keep it from matching a longer path that merely
    // starts with the same text.
    EXPECT_NE(text.find("\nExec=\"" + program + "\"\n"), std::string::npos) << text;
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    // Unregistering must delete the entry file, not just change it.
    items.unregisterItem();
    EXPECT_FALSE(fs::exists(entry));
}

// By these cases a leftover is a dot, a non-empty name, ".orvanta-tmp-", then exactly six letters
// or digits. For example, ".a.orvanta-tmp-000000" matches, while five or seven characters, a "-"
// in the suffix, no leading dot, or the empty name in "..orvanta-tmp-Ab12Cd" do not.
TEST(AtomicWriteLeftoverTest, MatchesOnlyTheTemporaryNamesOfAtomicWrites) {
    const std::pair<const char*, bool> cases[] = {
        {".defaults.json.orvanta-tmp-Ab12Cd", true},
        {".face-identities.enc.orvanta-tmp-x9Y8z7", true},
        {".a.orvanta-tmp-000000", true},
        {"defaults.json", false},
        {"defaults.json.unreadable-20260102T030405Z", false},
        {".defaults.json.swp", false},
        {".defaults.json.backup", false},
        {".notes.txt.old123", false},
        {".defaults.json.Ab12Cd", false},
        {".defaults.json.orvanta-tmp-Ab12C", false},
        {".defaults.json.orvanta-tmp-Ab12Cd7", false},
        {".defaults.json.orvanta-tmp-Ab-2Cd", false},
        {"defaults.json.orvanta-tmp-Ab12Cd", false},
        {"..orvanta-tmp-Ab12Cd", false},
        {".orvanta-tmp-Ab12Cd", false},
        {"", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(posix::isAtomicWriteLeftover(name), expected) << name;
}

}  // namespace
}  // namespace orvanta
