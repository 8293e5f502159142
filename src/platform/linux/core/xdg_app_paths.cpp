// XdgAppPaths: XDG folders, the settings file and the resource folder.
#include "platform/linux/core/xdg_app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "build_facts.h"

namespace orvanta {

namespace {

// An unset variable gives nothing, while one that is set but empty gives an empty string; the
// callers treat an empty value as unset themselves.
std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The home folder recorded for the real user ID, used only when $HOME is unset or empty; nothing
// when the lookup fails, finds no entry, or the entry's folder is empty.
std::optional<std::string> passwordDatabaseHome() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the limit is indeterminate, and then a 16384-byte buffer is used; a
    // buffer that proves too small makes getpwuid_r fail, which gives nothing here.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

// The folder an XDG variable names, or `fallback` under the home folder.
std::optional<std::filesystem::path> baseDirectory(const std::optional<std::string>& variable,
                                                   const std::optional<std::string>& home,
                                                   const char* fallback) {
    // A relative value is passed over for the home fallback: XDG_STATE_HOME="state" with
    // HOME="/home/a" gives /home/a/.local/state.
    if (variable && !variable->empty() && std::filesystem::path(*variable).is_absolute()) {
        return std::filesystem::path(*variable);
    }
    if (home && !home->empty() && std::filesystem::path(*home).is_absolute()) {
        return std::filesystem::path(*home) / fallback;
    }
    // With neither a usable variable nor a home, the constructor leaves that folder unset.
    return std::nullopt;
}

// A purely lexical test on whole components, with no links resolved: /b/build/bin/orvanta is
// inside /b/build, but /b/build2/orvanta is not. An empty folder contains nothing.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    const auto normalPath = path.lexically_normal();
    const auto normalFolder = folder.lexically_normal();
    auto p = normalPath.begin();
    for (auto f = normalFolder.begin(); f != normalFolder.end(); ++f, ++p) {
        // The empty last component that a trailing separator leaves ends the comparison without
        // being matched against the path.
        if (f->empty()) continue;  // a trailing separator
        if (p == normalPath.end() || *p != *f) return false;
    }
    return true;
}

// Follows links, and access checks the execute permission with the real user ID.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The resources of an installed program: beside it in its own prefix, else
// in the prefix it was built for.
std::filesystem::path installedResources(const XdgAppPaths::Environment& env) {
    // Example: executable /opt/orv/bin/orvanta with resourcesFromProgram ../share/orvanta gives
    // /opt/orv/share/orvanta. It is used only when that folder exists; an empty or relative
    // executable skips straight to the built-in prefix.
    if (!env.resourcesFromProgram.empty() && env.executable.is_absolute()) {
        const auto beside = (env.executable.parent_path() / env.resourcesFromProgram).lexically_normal();
        std::error_code ec;
        if (std::filesystem::is_directory(beside, ec)) return beside;
    }
    return env.installResources;
}

}  // namespace

XdgAppPaths::Environment XdgAppPaths::Environment::ofThisProcess() {
    Environment env;
    env.xdgStateHome = environmentVariable("XDG_STATE_HOME");
    env.xdgDataHome = environmentVariable("XDG_DATA_HOME");
    env.xdgConfigHome = environmentVariable("XDG_CONFIG_HOME");
    env.home = environmentVariable("HOME");
    if (!env.home || env.home->empty()) env.home = passwordDatabaseHome();
    std::error_code ec;
    // When /proc/self/exe cannot be read, the executable stays empty, so it is never inside the
    // build tree and resources come from the install prefix.
    env.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Resolved so that isInside compares it against the resolved path that /proc/self/exe gives;
    // when resolving fails, the path as compiled is kept.
    env.buildTree = std::filesystem::weakly_canonical(BuildFacts::buildTree, ec);
    if (ec) env.buildTree = BuildFacts::buildTree;
    env.sourceResources = BuildFacts::sourceResources;
    env.installResources = BuildFacts::installResources;
    env.installedProgram = BuildFacts::installedProgram;
    env.resourcesFromProgram = BuildFacts::resourcesFromProgram;
    return env;
}

XdgAppPaths::XdgAppPaths(Environment env) {
    // Each folder is set on its own, so a user with XDG_STATE_HOME but no home still gets a log
    // folder.
    if (auto state = baseDirectory(env.xdgStateHome, env.home, ".local/state")) logDirectory_ = *state / "Orvanta";
    if (auto data = baseDirectory(env.xdgDataHome, env.home, ".local/share")) dataDirectory_ = *data / "Orvanta";
    if (auto config = baseDirectory(env.xdgConfigHome, env.home, ".config")) {
        defaultsFile_ = *config / "orvanta" / "defaults.json";
        autostartDirectory_ = *config / "autostart";
    }
    executable_ = env.executable;
    loginItemProgram_ = env.executable;
    // A program inside its build tree reads the source tree's resources, even when an installed
    // copy exists.
    if (isInside(env.executable, env.buildTree)) {
        resourceDirectory_ = env.sourceResources;
        // The login item switches to the installed program only when that file exists and is
        // executable; otherwise the build-tree program stays.
        if (isExecutableFile(env.installedProgram)) loginItemProgram_ = env.installedProgram;
    } else {
        resourceDirectory_ = installedResources(env);
    }
}

// In the order log, data, settings folder, leaving out the unset ones; the autostart folder is not
// among them.
std::vector<std::filesystem::path> XdgAppPaths::ownFolders() const {
    std::vector<std::filesystem::path> folders;
    if (logDirectory_) folders.push_back(*logDirectory_);
    if (dataDirectory_) folders.push_back(*dataDirectory_);
    if (defaultsFile_) folders.push_back(defaultsFile_->parent_path());
    return folders;
}

std::optional<std::filesystem::path> XdgAppPaths::resource(std::string_view relativePath) const {
    const std::filesystem::path relative(relativePath);
    // An absolute path is refused because operator/ with an absolute right side would discard
    // resourceDirectory_.
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    const auto candidate = resourceDirectory_ / relative;
    std::error_code ec;
    // Only regular files count, with links followed; a folder or a missing name gives nothing.
    if (!std::filesystem::is_regular_file(candidate, ec)) return std::nullopt;
    return candidate;
}

}  // namespace orvanta
