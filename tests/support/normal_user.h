// A part of a test run as a normal user, where a folder's permissions must
// count: root may write into any folder.
//
//   NormalUserFolder folder;                           // a fresh folder the normal user may use
//   fs::permissions(folder.path() / "config", fs::perms::owner_read | fs::perms::owner_exec);
//   const std::string seen = asNormalUser(folder, [&] { return tryToWrite(); });
//   EXPECT_EQ(seen, "Permission denied");
//
// Run by a normal user, the body runs here and now. Run by root, it runs in a
// forked child that is first given the folder (everything in it changes owner)
// and then becomes normalUserId, user and group; the child's text comes back
// through a pipe and the child ends without running this process's exit
// handlers. So the body reports what it saw as its text and leaves the checks
// to the caller: a failed expectation in the child would not reach the test.
// No other thread comes along into the child: the body must not wait for one
// (the log's writer, a pool), and such a thread should be idle at the fork.
// An exception from the body comes back as "exception: <what()>".
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace orvanta::testing {

// The user a test run by root becomes: "nobody", who owns no files of note.
inline constexpr uid_t normalUserId = 65534;

// A fresh folder under /tmp (which every user may reach, whatever TMPDIR is),
// removed with everything in it when it goes, after making each folder in it
// writable again.
class NormalUserFolder {
public:
    NormalUserFolder();
    ~NormalUserFolder();
    NormalUserFolder(const NormalUserFolder&) = delete;
    NormalUserFolder& operator=(const NormalUserFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What `body` returned, run as a normal user (see above).
std::string asNormalUser(const NormalUserFolder& folder, const std::function<std::string()>& body);

}  // namespace orvanta::testing
