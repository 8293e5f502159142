// File modes in tests: a umask set for one test, and a path's permission bits.
//
//   ScopedUmask open(0);                       // files and folders as wide as asked
//   EXPECT_EQ(modeOf(logFile), 0600);
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace orvanta::testing {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// The permission bits of what `path` names (a symlink is followed); -1 when nothing is there.
inline int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

}  // namespace orvanta::testing
