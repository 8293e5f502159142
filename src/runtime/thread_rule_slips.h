// What happens when a threading rule is broken: the process aborts, or, where
// a slip log is installed, the slip is logged once for its place and the
// program carries on.
//
// The checks of thread_checks.h and scoped_blocking_call.h find a broken rule
// (state touched off the user-interface thread, a blocking call on it without
// an allowance). With no slip log installed they abort, naming the place: the
// tests and the checked builds of the test presets fail where the rule broke.
// The application built for users installs one slip log for its whole run
// (main, when the build is not meant to abort on a slip), so a slip that
// escaped the tests costs a line in the log instead of the user's session:
//
//   ThreadRuleSlipLog slips([](const std::string& line) { AppLog::log(line); });
//
// Each distinct place is logged once, however often it slips again (a check
// in a frame handler would otherwise log every frame). The slip log must
// outlive every thread that may report to it; only one is installed at a time.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace orvanta {

class ThreadRuleSlipLog {
public:
    // Receives one finished English line per place; called on the thread that
    // slipped, with no lock held.
    using Sink = std::function<void(const std::string& line)>;

    // Installs this log for the process; throws std::logic_error when one is installed already.
    explicit ThreadRuleSlipLog(Sink sink);
    ~ThreadRuleSlipLog();
    ThreadRuleSlipLog(const ThreadRuleSlipLog&) = delete;
    ThreadRuleSlipLog& operator=(const ThreadRuleSlipLog&) = delete;

    // Hands `place` to the sink unless it was reported before.
    void report(const std::string& place);

private:
    Sink sink_;
    std::mutex mutex_;
    std::set<std::string> reported_;
};

namespace detail {
// Called by the checks with the place of a broken rule ("blocking call (fsync)
// on the user-interface thread"): aborts with it and `advice` (how to mend it;
// may be empty), or reports the place to the installed slip log and returns.
void threadRuleSlipped(const std::string& place, const char* advice = "");
}  // namespace detail

}  // namespace orvanta
