// The per-thread stack of blocking allowances and the check of a blocking call.
#include "runtime/scoped_blocking_call.h"

#include <string>
#include <vector>

#include "runtime/thread_rule_slips.h"

namespace orvanta {

namespace {

// The reasons of the allowances active on this thread, innermost last.
std::vector<const char*>& allowances() {
    thread_local std::vector<const char*> reasons;
    return reasons;
}

}  // namespace

namespace detail {

void checkBlockingAllowed(const char* what) {
    if (!allowances().empty() || !isOnMainThread()) return;
    detail::threadRuleSlipped(std::string("blocking call (") + what + ") on the user-interface thread",
                              "; run it in the background or allow it there with ScopedAllowBlocking and a reason");
}

void beginBlockingAllowance(const char* reason) {
    if (reason == nullptr || *reason == '\0') {
        threadRuleSlipped("ScopedAllowBlocking needs a reason");
        reason = "(no reason given)";
    }
    allowances().push_back(reason);
}

void endBlockingAllowance() { allowances().pop_back(); }

}  // namespace detail

const char* currentBlockingAllowance() {
    const auto& reasons = allowances();
    return reasons.empty() ? nullptr : reasons.back();
}

}  // namespace orvanta
