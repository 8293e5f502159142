// UpdateFramework as a small feed checker: it fetches the update feed (Qt
// Network, http, https or file), finds the newest version in it and, when that
// is newer than this build, offers its download. It never downloads or
// installs anything itself and never replaces the running program, which on
// Linux usually belongs to a package: the user takes the download from the
// browser. So it never relaunches, and never asks whether to postpone a relaunch.
//
// Before every check, automatic or asked for, it asks its UpdaterDelegate; a
// refused check that the user asked for shows the refusal's reason. While a
// check runs, canCheckForUpdates is false. What the user sees:
//
//   check asked for by the user     newer version: offer; else "up to date"; failure or refusal: the reason
//   automatic check                 newer version: offer; nothing else
//
// Every alert is announced to the UpdateUserDriverDelegate first
// (prepareForAlert; prepareForUpdateOffer for an offer). Automatic checks
// start `firstAutomaticCheckAfter` after startUpdater and then repeat every
// `automaticCheckInterval`, on the main executor's clock; a tick that finds a
// check running skips. A check that has not ended `checkDeadline` after it
// began is cut off and fails. At start the delegate is asked whether to put the
// automatic-check question to the user; if it says yes, the user's answer
// sets automatic checks for this run.
//
//   FeedUpdateFramework framework(settings, policy, presentation, alerts);
//   framework.startUpdater();
//   framework.checkForUpdates();
//
// Needs a QCoreApplication; user-interface thread only.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/update/update_alerts.h"
#include "platform/update/update_framework.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/observable.h"

namespace orvanta {

struct FeedUpdaterSettings {
    // The feed's address (http, https or file); empty when the build names none.
    std::string feedAddress;
    // This build's version, compared with the feed's versions.
    std::string currentVersion;
    // This build's version as people read it.
    std::string currentDisplayVersion;
    bool automaticallyChecks = true;
    Duration firstAutomaticCheckAfter = std::chrono::minutes(1);
    Duration automaticCheckInterval = std::chrono::hours(24);
    // A feed that takes longer, or is larger, fails the check.
    Duration requestTimeout = std::chrono::seconds(30);
    std::int64_t maximumFeedBytes = 1 << 20;
    // The whole check, from the request to the last byte, on the main
    // executor's clock. The request timeout counts only silence, so a server
    // that trickles a byte now and then would keep a check open for ever.
    Duration checkDeadline = std::chrono::seconds(60);
};

class FeedUpdateFramework final : public UpdateFramework {
public:
    // The delegates and `alerts` must outlive the framework.
    FeedUpdateFramework(FeedUpdaterSettings settings, UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation,
                        UpdateAlerts& alerts);
    ~FeedUpdateFramework() override;
    FeedUpdateFramework(const FeedUpdateFramework&) = delete;
    FeedUpdateFramework& operator=(const FeedUpdateFramework&) = delete;

    void startUpdater() override;
    bool canCheckForUpdates() const override { return canCheck_.get(); }
    Subscription observeCanCheckForUpdates(std::function<void()> onChange) override;
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override { return automaticallyChecks_; }

private:
    void check(bool userInitiated);
    void finishCheck(QNetworkReply* reply, bool userInitiated);
    void scheduleAutomaticCheck(Duration delay);
    void showFailure(bool userInitiated, const std::string& reason);

    FeedUpdaterSettings settings_;
    UpdaterDelegate& policy_;
    UpdateUserDriverDelegate& presentation_;
    UpdateAlerts& alerts_;
    bool started_ = false;
    bool automaticallyChecks_;
    bool feedTooLarge_ = false;
    bool deadlinePassed_ = false;
    std::optional<TimerId> deadlineTimer_;  // while a check runs
    Observable<bool> canCheck_{false};
    std::optional<TimerId> automaticTimer_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;  // the check that runs
};

}  // namespace orvanta
