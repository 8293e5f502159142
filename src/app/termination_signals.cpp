// TerminationSignals: a self-pipe written by the handler, read by a QSocketNotifier.
#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace orvanta {

namespace {

constexpr std::array terminationSignals{SIGTERM, SIGINT};

// The pipe's write end for the handler; -1 while no object is installed.
std::atomic<int> wakeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free descriptor");

void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    const int fd = wakeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a request to quit; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

struct TerminationSignals::Installed {
    int readEnd = -1;
    int writeEnd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, terminationSignals.size()> previous{};
};

TerminationSignals::TerminationSignals(std::function<void()> quit) : installed_(std::make_unique<Installed>()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the pipe for signals");
    installed_->readEnd = ends[0];
    installed_->writeEnd = ends[1];
    int expected = -1;
    if (!wakeWriteEnd.compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::logic_error("termination signals are already handled");
    }

    installed_->notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
    QObject::connect(installed_->notifier.get(), &QSocketNotifier::activated, installed_->notifier.get(),
                     [readEnd = ends[0], quit = std::move(quit)] {
                         unsigned char numbers[16];
                         while (::read(readEnd, numbers, sizeof numbers) > 0) {
                         }
                         if (quit) quit();
                     });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        ::sigaction(terminationSignals[i], &action, &installed_->previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < terminationSignals.size(); ++i) {
        ::sigaction(terminationSignals[i], &installed_->previous[i], nullptr);
    }
    wakeWriteEnd.store(-1);
    installed_->notifier.reset();
    ::close(installed_->readEnd);
    ::close(installed_->writeEnd);
}

}  // namespace orvanta
