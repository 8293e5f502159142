// SIGTERM and SIGINT end Orvanta as its panel's quit item does: the event
// loop ends, the log's last lines are written and every object goes in order
// (the data folder's lock last), so `kill`, scripts/run replacing the running
// copy, the session's end and Ctrl+C in a terminal all end it with status 0.
//
// The signal handler only writes the signal's number into a pipe (nothing
// else is safe there); a QSocketNotifier reads it on the user-interface
// thread and calls `quit` there. One object per process, made on the
// user-interface thread with a QCoreApplication alive; the signals' earlier
// handling comes back when it goes.
//
//   TerminationSignals quitOnSignals([] { QApplication::quit(); });
//   qt.exec();
#pragma once

#include <functional>
#include <memory>

namespace orvanta {

class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> quit);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The pipe, the notifier and the handlers put back (the implementation's).
    struct Installed;

private:
    std::unique_ptr<Installed> installed_;
};

}  // namespace orvanta
