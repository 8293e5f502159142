// An UpdateFramework that keeps the delegates it was made with, so a test can
// ask them the framework's questions, and whose can-check flag the test sets.
//
//   FakeUpdateFramework* framework = nullptr;
//   UpdateFrameworkFactory make = FakeUpdateFramework::factory(framework);
//   auto updater = UpdaterController::create(make, probe, activation);
//   framework->setCanCheck(true);             // observers run on this thread
//   EXPECT_THROW(framework->policy->allowsCheck(), UpdatePolicyDelegate::Busy);
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/update/update_framework.h"
#include "runtime/locked_value.h"
#include "runtime/notification_hub.h"

namespace orvanta::testing {

class FakeUpdateFramework final : public UpdateFramework {
public:
    FakeUpdateFramework(UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation)
        : policy(&policy), presentation(&presentation) {}

    // A factory that makes one of these and points `made` at it.
    static UpdateFrameworkFactory factory(FakeUpdateFramework*& made) {
        return [&made](UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation) {
            auto framework = std::make_unique<FakeUpdateFramework>(policy, presentation);
            made = framework.get();
            return std::unique_ptr<UpdateFramework>(std::move(framework));
        };
    }

    void startUpdater() override {
        ++starts;
        if (onStart) onStart();
    }
    bool canCheckForUpdates() const override { return canCheck_.get(); }
    Subscription observeCanCheckForUpdates(std::function<void()> onChange) override {
        return changes_.observe(changeName, std::move(onChange));
    }
    void checkForUpdates() override { ++userChecks; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }

    // Changes the flag and, when it changed, tells the observers, on the calling thread (any thread).
    void setCanCheck(bool value) {
        const bool changed = canCheck_.withLock([value](bool& stored) { return std::exchange(stored, value) != value; });
        if (changed) changes_.post(changeName);
    }

    UpdaterDelegate* policy;
    UpdateUserDriverDelegate* presentation;
    int starts = 0;
    int userChecks = 0;
    bool automaticChecks = true;
    std::function<void()> onStart;  // runs inside startUpdater

private:
    // The flag may change on any thread, so it is not an Observable (those
    // belong to the user-interface thread).
    static constexpr const char* changeName = "canCheckForUpdates";
    LockedValue<bool> canCheck_{false};
    NotificationHub changes_;
};

}  // namespace orvanta::testing
