// UpdatePolicyDelegate: the busy rule applied to checks and relaunches.
#include "menubar/update_policy_delegate.h"

#include <utility>

#include "core/app_log.h"
#include "runtime/executor.h"

namespace orvanta {

UpdatePolicyDelegate::Busy::Busy() : std::runtime_error("잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.") {}

UpdatePolicyDelegate::UpdatePolicyDelegate(UnlockFlowProbe probe) : probe_(std::move(probe)) {}

void UpdatePolicyDelegate::allowsCheck() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!probe_.isBusy()) return;
    AppLog::log("updater: check deferred (locked or scanning)");
    throw Busy();
}

bool UpdatePolicyDelegate::deferRelaunch(std::function<void()> resume) {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!probe_.isBusy()) return false;
    AppLog::log("updater: relaunch postponed until the unlock flow is idle");
    spawn(resumeWhenIdle(probe_, std::move(resume)));
    return true;
}

bool UpdatePolicyDelegate::wantsPermissionPrompt() { return false; }

Task<void> UpdatePolicyDelegate::resumeWhenIdle(UnlockFlowProbe probe, std::function<void()> resume) {
    while (probe.isBusy()) {
        try {
            co_await sleepFor(relaunchPollInterval);
        } catch (const CancellationError&) {
            // Nothing cancels this task; a wait that ends early is only a shorter wait.
        }
    }
    if (resume) resume();
}

}  // namespace orvanta
