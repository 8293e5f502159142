// SIGTERM and SIGINT end Orvanta as its panel's quit item does: the event
// loop ends, the log's last lines are written and every object goes in order
// (the data folder's lock last), so `kill`, scripts/run replacing the running
// copy, the session's end and Ctrl+C in a terminal all end it with status 0.
//
// main makes the object first, before the application object and the
// single-instance claim: from then on a signal never ends the process on the
// spot, it asks it to quit. The handler only notes the request and writes the
// signal's number into a pipe (nothing else is safe there). Once a
// QCoreApplication exists, a QuitOnRequest reads the pipe with a
// QSocketNotifier on the user-interface thread and calls `quit` there, once
// per signal, while it lives; it goes before the application object.
// A request made before the event loop runs is kept (requested()): Qt drops a
// quit while no loop runs, so the start ends at its next step instead, and
// runEventLoop() does not start the loop at all. One TerminationSignals per
// process; the signals' earlier handling comes back when it goes.
//
//   TerminationSignals terminationSignals;        // first
//   QApplication qt(argc, argv);
//   ... claim the single-instance place ...
//   if (terminationSignals.requested()) return 0;  // nothing has started yet
//   const TerminationSignals::QuitOnRequest quitOnSignals(terminationSignals, [] { QApplication::quit(); });
//   ...
//   return terminationSignals.runEventLoop();
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvanta {

class TerminationSignals {
public:
    // Installs the handlers. Throws std::logic_error while another object is
    // installed, std::runtime_error when the pipe cannot be made.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether SIGTERM or SIGINT has come since the object was made.
    bool requested() const;
    // The application's event loop (QCoreApplication::exec()) and its status,
    // or 0 at once when a signal has come: a quit asked for before the loop
    // runs is not lost.
    int runEventLoop() const;

    class QuitOnRequest {
    public:
        // Each signal, from `signals`' start on, calls `quit` on this thread's
        // event loop (a signal that came before at the loop's first turn).
        // Needs a QCoreApplication; `signals` must outlive the object.
        QuitOnRequest(const TerminationSignals& signals, std::function<void()> quit);
        ~QuitOnRequest();
        QuitOnRequest(const QuitOnRequest&) = delete;
        QuitOnRequest& operator=(const QuitOnRequest&) = delete;

    private:
        std::unique_ptr<QSocketNotifier> notifier_;
    };

    // The pipe and the handlers put back (the implementation's).
    struct Installed;

private:
    std::unique_ptr<Installed> installed_;
};

}  // namespace orvanta
