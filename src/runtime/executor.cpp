// The installed main executor and the thread-confinement check.
#include "runtime/executor.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include "runtime/thread_rule_slips.h"

namespace orvanta {

namespace {
// Atomic, so any thread can install or read the executor pointer without taking a lock.
std::atomic<Executor*> installedExecutor{nullptr};
}

void installMainExecutor(Executor* executor) { installedExecutor.store(executor); }

Executor& mainExecutor() {
    Executor* executor = installedExecutor.load();
    if (executor == nullptr) throw std::logic_error("no main executor installed");
    return *executor;
}

bool hasMainExecutor() { return installedExecutor.load() != nullptr; }

// With no executor installed, every thread counts as off the main thread.
bool isOnMainThread() {
    Executor* executor = installedExecutor.load();
    return executor != nullptr && executor->runsOnThisThread();
}

// With no executor installed the check passes; only an installed executor running on another
// thread reaches threadRuleSlipped, with the caller's name.
void assertOnMainThread(const char* where) {
    Executor* executor = installedExecutor.load();
    if (executor != nullptr && !executor->runsOnThisThread()) {
        detail::threadRuleSlipped(std::string(where) + " called off the user-interface thread");
    }
}

}  // namespace orvanta
