// Keeps update checks and relaunches away from a running unlock.
//
// The update framework asks before every check and before relaunching into a
// new version. While the unlock flow is busy (the screen is locked or a scan
// runs, see UnlockFlowProbe), a check is refused with the Busy error and a
// relaunch is postponed: a task on the user-interface thread tests the busy
// rule at once and then every 0.5 s, and lets the relaunch go ahead at the
// first test that finds the flow idle. The user is never asked about
// automatic checks.
//
//   UpdatePolicyDelegate policy(probe);
//   policy.allowsCheck();                           // throws UpdatePolicyDelegate::Busy while busy
//   bool postponed = policy.deferRelaunch(resume);  // resume() runs once the flow is idle
//
// User-interface thread only.
#pragma once

#include <functional>
#include <stdexcept>

#include "menubar/unlock_flow_probe.h"
#include "platform/update/update_framework.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace orvanta {

class UpdatePolicyDelegate final : public UpdaterDelegate {
public:
    // The refusal of a check while the unlock flow is busy.
    class Busy : public std::runtime_error {
    public:
        Busy();
    };

    // How often a postponed relaunch tests whether the flow is idle.
    static constexpr Duration relaunchPollInterval = std::chrono::milliseconds(500);

    explicit UpdatePolicyDelegate(UnlockFlowProbe probe);

    // While busy: logs "updater: check deferred (locked or scanning)" and throws Busy.
    void allowsCheck() override;
    // While busy: logs "updater: relaunch postponed until the unlock flow is
    // idle", starts the waiting task (which owns `resume`) and answers true.
    // Otherwise answers false and drops `resume`.
    bool deferRelaunch(std::function<void()> resume) override;
    // Always false.
    bool wantsPermissionPrompt() override;

private:
    // Tests the busy rule now and every relaunchPollInterval until the flow is
    // idle, then calls `resume` once. Nothing cancels it.
    static Task<void> resumeWhenIdle(UnlockFlowProbe probe, std::function<void()> resume);

    UnlockFlowProbe probe_;
};

}  // namespace orvanta
