// TerminationSignals: a flag and a self-pipe written by the handler; the pipe
// read by a QSocketNotifier.
#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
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
// Set by the handler: a signal has come since the object was made.
std::atomic<bool> quitRequested{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free values");

void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    quitRequested.store(true, std::memory_order_relaxed);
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
    std::array<struct sigaction, terminationSignals.size()> previous{};
};

TerminationSignals::TerminationSignals() : installed_(std::make_unique<Installed>()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the pipe for signals");
    int expected = -1;
    if (!wakeWriteEnd.compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::logic_error("termination signals are already handled");
    }
    installed_->readEnd = ends[0];
    installed_->writeEnd = ends[1];
    quitRequested.store(false);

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
    ::close(installed_->readEnd);
    ::close(installed_->writeEnd);
}

bool TerminationSignals::requested() const { return quitRequested.load(); }

int TerminationSignals::runEventLoop() const {
    // A signal after this check reaches the running loop through the pipe.
    if (requested()) return 0;
    return QCoreApplication::exec();
}

TerminationSignals::QuitOnRequest::QuitOnRequest(const TerminationSignals& signals, std::function<void()> quit)
    : notifier_(std::make_unique<QSocketNotifier>(signals.installed_->readEnd, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [readEnd = signals.installed_->readEnd, quit = std::move(quit)] {
                         unsigned char numbers[16];
                         ssize_t count = 0;
                         while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0) {
                             if (quit) {
                                 for (ssize_t i = 0; i < count; ++i) quit();
                             }
                         }
                     });
}

TerminationSignals::QuitOnRequest::~QuitOnRequest() = default;

}  // namespace orvanta
