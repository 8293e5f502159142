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

#include "platform/update/update_framework.h"
#include "runtime/observable.h"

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
        return canCheck_.subscribe(std::move(onChange));
    }
    void checkForUpdates() override { ++userChecks; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }

    // Changes the flag and tells the observers, on the calling thread.
    void setCanCheck(bool value) { canCheck_.set(value); }

    UpdaterDelegate* policy;
    UpdateUserDriverDelegate* presentation;
    int starts = 0;
    int userChecks = 0;
    bool automaticChecks = true;
    std::function<void()> onStart;  // runs inside startUpdater

private:
    Observable<bool> canCheck_{false};
};

}  // namespace orvanta::testing
