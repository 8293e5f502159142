// The installed slip log and the one place a broken threading rule ends up.
#include "runtime/thread_rule_slips.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace orvanta {

namespace {
// The installed slip log, or null when none is installed. It is atomic because a check on any
// thread reads it while a log's constructor or destructor on another thread sets it.
std::atomic<ThreadRuleSlipLog*> installedSlipLog{nullptr};
}

ThreadRuleSlipLog::ThreadRuleSlipLog(Sink sink) : sink_(std::move(sink)) {
    ThreadRuleSlipLog* none = nullptr;
    // Installs this log only when the slot is still null. When another log is installed, `none`
    // receives that log, the slot is left alone and construction fails.
    if (!installedSlipLog.compare_exchange_strong(none, this))
        throw std::logic_error("a thread-rule slip log is installed already");
}

ThreadRuleSlipLog::~ThreadRuleSlipLog() {
    ThreadRuleSlipLog* self = this;
    // Clears the slot only while it still points at this log, so any other log that is installed
    // stays in place.
    installedSlipLog.compare_exchange_strong(self, nullptr);
}

void ThreadRuleSlipLog::report(const std::string& place) {
    {
        std::lock_guard guard(mutex_);
        // `insert` reports false for a place already seen, so each place reaches the sink once.
        // The lock covers only the set, so the sink runs with no lock held.
        if (!reported_.insert(place).second) return;
    }
    const std::string line = "thread check: " + place + "; carrying on";
    try {
        sink_(line);
    } catch (const std::exception&) {
        std::fprintf(stderr, "orvanta: %s\n", line.c_str());
    }
}

namespace detail {

void threadRuleSlipped(const std::string& place, const char* advice) {
    // With a log installed, `advice` is dropped and the process carries on.
    if (ThreadRuleSlipLog* log = installedSlipLog.load()) {
        log->report(place);
        return;
    }
    // `advice` follows `place` with no separator, so "x" with "; do y" prints "orvanta: x; do y".
    std::fprintf(stderr, "orvanta: %s%s\n", place.c_str(), advice);
    std::abort();
}

}  // namespace detail

}  // namespace orvanta
