// Running a program with posix_spawn and reading its output under a deadline.
#include "platform/linux/input/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "platform/linux/core/unique_descriptor.h"

extern char** environ;

namespace orvanta {

namespace {

class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// The child's exit status once it has ended; nothing when it is still
// running at the deadline.
std::optional<int> exitStatusBy(pid_t child, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Ends our own child, by its id, and reaps it.
void killAndReap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<std::string> programOutput(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout,
                                         std::size_t limit) {
    if (arguments.empty() || arguments.front().empty()) return std::nullopt;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    UniqueDescriptor readEnd(ends[0]);
    UniqueDescriptor writeEnd(ends[1]);

    SpawnActions actions;
    if (!actions.ok()) return std::nullopt;
    if (posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1) != 0 ||
        posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) {
        return std::nullopt;
    }

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawnp(&child, argv.front(), actions.get(), nullptr, argv.data(), environ) != 0) return std::nullopt;
    writeEnd.reset();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    bool complete = false;
    std::array<char, 4096> buffer{};
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{readEnd.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        const ssize_t length = ::read(readEnd.get(), buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length < 0) break;
        if (length == 0) {
            complete = true;
            break;
        }
        if (output.size() + static_cast<std::size_t>(length) > limit) break;
        output.append(buffer.data(), static_cast<std::size_t>(length));
    }
    const std::optional<int> status = complete ? exitStatusBy(child, deadline) : std::nullopt;
    if (!status) {
        killAndReap(child);
        return std::nullopt;
    }
    if (*status < 0 || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return output;
}

}  // namespace orvanta
