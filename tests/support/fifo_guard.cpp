// makeFifo and returnsWithoutWaitingOn: the call on this thread, a watchdog
// thread that opens the FIFO when the call waits too long.
#include "support/fifo_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvanta::testing {

void makeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + path.string());
}

bool returnsWithoutWaitingOn(const std::filesystem::path& fifo, const std::function<void()>& call,
                             std::chrono::milliseconds limit) {
    // A write into a FIFO whose reader has gone must fail, not end the test program.
    const auto previousHandler = ::signal(SIGPIPE, SIG_IGN);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool waited = false;

    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, limit, [&] { return done; })) return;
        waited = true;
        // Both ends at once: a waiting open, reader or writer, may go on.
        int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // A reader that got through its open now waits for data or for the
        // last writer to go: after a moment for a writer to write, close.
        if (!changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; }) && fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        changed.wait(lock, [&] { return done; });
        if (fd >= 0) ::close(fd);
    });

    try {
        call();
    } catch (...) {
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    watchdog.join();
    ::signal(SIGPIPE, previousHandler);
    return !waited;
}

}  // namespace orvanta::testing
