// StdoutConsole: whole writes to a descriptor, with a broken pipe ignored.
#include "platform/linux/core/stdout_console.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/linux/core/posix_files.h"

namespace orvanta {

namespace {

// Blocks SIGPIPE on this thread for its lifetime. If a write raised one, it is
// taken off the thread's pending set before the old mask comes back, so it is
// never delivered.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeBlock() {
        if (!alreadyPending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{0, 0};
                const int savedErrno = errno;
                while (sigtimedwait(&pipeOnly_, nullptr, &zero) < 0 && errno == EINTR) {
                }
                errno = savedErrno;
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeOnly_{};
    sigset_t previous_{};
    bool alreadyPending_ = false;
};

}  // namespace

void StdoutConsole::write(std::string_view text) {
    std::lock_guard lock(mutex_);
    SigpipeBlock block;
    posix::writeAll(fd_, bytesOf(text));  // a closed or full output is not the caller's problem
}

}  // namespace orvanta
