// The self-update machinery: something that reads an update feed, offers
// newer versions to the user and answers whether a check may start now.
//
// Orvanta does not update itself; a framework outside its own logic does, and
// asks Orvanta two kinds of question along the way. An UpdaterDelegate
// decides whether a check may run now, whether a relaunch into a new version
// must wait, and whether the user is asked about automatic checks. An
// UpdateUserDriverDelegate is told just before the framework shows an alert or
// an offered update, so that Orvanta can come to the front first.
//
// The framework is made, not started, with both delegates, which outlive it:
//
//   UpdateFrameworkFactory make = [&](UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation) {
//       return std::make_unique<FeedUpdateFramework>(settings, policy, presentation, alerts);
//   };
//   std::unique_ptr<UpdateFramework> framework = make(policy, presentation);
//   Subscription s = framework->observeCanCheckForUpdates([&] { refreshMenu(); });
//   framework->startUpdater();
//   if (framework->canCheckForUpdates()) framework->checkForUpdates();   // the user asked
//
// The framework and both delegates live on the user-interface thread; only
// the can-check observers may be called on another thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/subscription.h"

namespace orvanta {

// A version that a feed offers.
struct UpdateItem {
    std::string displayVersion;  // as people read it, "1.3"
    std::string version;         // the build version compared with this build's, "1.3.0"

    bool operator==(const UpdateItem&) const = default;
};

// How an offer came about.
struct UpdateOfferState {
    bool userInitiated = false;  // the user asked for the check that found it

    bool operator==(const UpdateOfferState&) const = default;
};

// The framework's questions about its checks and relaunches.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // Asked before every check, automatic or started by the user. Returns to
    // let the check run; throws to refuse it, and the exception's what() is
    // the reason the framework may show.
    virtual void allowsCheck() = 0;
    // Asked before relaunching into an installed update. True postpones the
    // relaunch: the delegate then calls `resume` once, later, on the
    // user-interface thread, when it may go ahead. False relaunches now and
    // `resume` is never called.
    virtual bool deferRelaunch(std::function<void()> resume) = 0;
    // Whether to ask the user for permission to check automatically.
    virtual bool wantsPermissionPrompt() = 0;
};

// Told before the framework shows something to the user.
class UpdateUserDriverDelegate {
public:
    virtual ~UpdateUserDriverDelegate() = default;

    // A modal alert is about to show.
    virtual void prepareForAlert() = 0;
    // `item` is about to be offered.
    virtual void prepareForUpdateOffer(const UpdateItem& item, const UpdateOfferState& state) = 0;
};

class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;

    // Starts the updater: from now on checks can run, and automatic checks
    // follow their schedule.
    virtual void startUpdater() = 0;
    // Whether a check may be started now (started, and no check running).
    virtual bool canCheckForUpdates() const = 0;
    // Calls `onChange` after each change of canCheckForUpdates, on whatever
    // thread changed it, until the subscription is dropped.
    virtual Subscription observeCanCheckForUpdates(std::function<void()> onChange) = 0;
    // A check the user asked for: its results, "no newer version" and
    // failures included, are shown to the user.
    virtual void checkForUpdates() = 0;
    // Whether the updater checks by itself on a schedule.
    virtual bool automaticallyChecksForUpdates() const = 0;
};

// Makes a framework, not started, with its two delegates.
using UpdateFrameworkFactory =
    std::function<std::unique_ptr<UpdateFramework>(UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation)>;

}  // namespace orvanta
