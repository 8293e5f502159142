// NormalUserFolder and asNormalUser: a forked child that gives up root.
#include "support/normal_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace orvanta::testing {

namespace {

namespace fs = std::filesystem;

// lchown changes links themselves, so a symlink inside is not followed to a file outside the
// folder. The first failure throws, naming the path.
void giveTo(const fs::path& root, uid_t user) {
    if (::lchown(root.c_str(), user, user) != 0) throw std::system_error(errno, std::generic_category(), root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (::lchown(entry.path().c_str(), user, user) != 0) {
            throw std::system_error(errno, std::generic_category(), entry.path());
        }
    }
}

// write may take only part of the text, hence the loop; EINTR retries, while any other failure
// gives up quietly and leaves the parent a shortened text.
void writeAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Only std::exception becomes text; anything else thrown goes on up.
std::string runBody(const std::function<std::string()>& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        return std::string("exception: ") + error.what();
    }
}

}  // namespace

// mkdtemp needs a writable, NUL-ended buffer whose XXXXXX it replaces, and makes the folder with
// mode 0700.
NormalUserFolder::NormalUserFolder() {
    std::string pattern = "/tmp/orvanta-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

NormalUserFolder::~NormalUserFolder() {
    std::error_code ec;
    // Owner rights go back on the folder and each subfolder first, since one a test made
    // unwritable would keep remove_all from emptying it; every error is swallowed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

std::string asNormalUser(const NormalUserFolder& folder, const std::function<std::string()>& body) {
    if (::geteuid() != 0) return runBody(body);

    // Done in the parent, while still root: the child can no longer change owners once it is the
    // normal user.
    giveTo(folder.path(), normalUserId);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string seen;
        // setgroups and setgid come before setuid, because after setuid the process may no longer
        // change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(normalUserId) != 0 || ::setuid(normalUserId) != 0) {
            seen = "exception: cannot become the normal user";
        } else {
            seen = runBody(body);
        }
        writeAllTo(pipeEnds[1], seen);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // With this process's write end closed, read returns 0 once the child's copy closes at its
    // exit.
    std::string seen;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    // The pipe is read to its end before waitpid, so a child with a long text is not stuck on a
    // full pipe.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that crashed or was killed replaces whatever text arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exception: the normal user's part did not end";
    return seen;
}

}  // namespace orvanta::testing
