// FeedUpdateFramework: checks, their schedule and what they show.
#include "platform/linux/update/feed_update_framework.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <chrono>
#include <exception>
#include <utility>

#include "platform/linux/update/feed_version.h"
#include "platform/linux/update/update_feed.h"

namespace orvanta {

FeedUpdateFramework::FeedUpdateFramework(FeedUpdaterSettings settings, UpdaterDelegate& policy,
                                         UpdateUserDriverDelegate& presentation, UpdateAlerts& alerts)
    : settings_(std::move(settings)),
      policy_(policy),
      presentation_(presentation),
      alerts_(alerts),
      automaticallyChecks_(settings_.automaticallyChecks) {}

// The timers' callbacks capture this, so they are cancelled here; cancelTimer is reached only when
// hasMainExecutor() says an executor is there to cancel them on.
FeedUpdateFramework::~FeedUpdateFramework() {
    if (automaticTimer_ && hasMainExecutor()) mainExecutor().cancelTimer(*automaticTimer_);
    if (deadlineTimer_ && hasMainExecutor()) mainExecutor().cancelTimer(*deadlineTimer_);
    // A check cut short says nothing: its reply must not call back into a framework that is going.
    if (reply_) {
        QObject::disconnect(reply_, nullptr, nullptr, nullptr);
        reply_->abort();
    }
}

Subscription FeedUpdateFramework::observeCanCheckForUpdates(std::function<void()> onChange) {
    return canCheck_.subscribe(std::move(onChange));
}

// started_ makes a second call do nothing. The automatic-check question is asked while canCheck_
// is still false, so no check, whether asked for or automatic, can begin while it is open.
void FeedUpdateFramework::startUpdater() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (started_) return;
    started_ = true;
    if (policy_.wantsPermissionPrompt()) {
        presentation_.prepareForAlert();
        automaticallyChecks_ = alerts_.askToCheckAutomatically();
    }
    canCheck_.set(true);
    // Only the first delay is taken from firstAutomaticCheckAfter; each later one comes from the
    // tick that fires.
    if (automaticallyChecks_) scheduleAutomaticCheck(settings_.firstAutomaticCheckAfter);
}

void FeedUpdateFramework::checkForUpdates() {
    ORVANTA_ASSERT_MAIN_THREAD();
    check(true);
}

// Each tick posts the next one whether or not its check ran, so the ticks keep going. The interval
// runs from the tick, not from the end of the check. With the defaults: 1 minute, then every 24
// hours.
void FeedUpdateFramework::scheduleAutomaticCheck(Duration delay) {
    automaticTimer_ = mainExecutor().postAfter(delay, [this] {
        // Cleared before check() and the repost, so automaticTimer_ holds only a timer that has
        // not fired yet.
        automaticTimer_.reset();
        check(false);
        scheduleAutomaticCheck(settings_.automaticCheckInterval);
    });
}

// Gates in this order: running or not started, the delegate's refusal, no feed address. None of
// them sets canCheck_, so a refused check leaves checking possible.
void FeedUpdateFramework::check(bool userInitiated) {
    if (!canCheck_.get()) return;  // not started, or a check runs
    try {
        // The delegate refuses by throwing; what() becomes the reason shown for a check the user
        // asked for.
        policy_.allowsCheck();
    } catch (const std::exception& refusal) {
        showFailure(userInitiated, refusal.what());
        return;
    }
    if (settings_.feedAddress.empty()) {
        showFailure(userInitiated, "This build names no update feed.");
        return;
    }

    // The flags belong to one check, so they are reset before its reply can set them.
    canCheck_.set(false);
    feedTooLarge_ = false;
    deadlinePassed_ = false;
    QNetworkRequest request(QUrl(QString::fromStdString(settings_.feedAddress)));
    // Qt takes milliseconds as an int: the default 30 seconds becomes 30000.
    request.setTransferTimeout(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(settings_.requestTimeout).count()));
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    // The flag makes the abort happen once, however many progress signals follow. With the default
    // limit of 1 << 20, that is 1048576 bytes. Both connections use network_ as context, so they
    // end when it does.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &network_, [this, reply](qint64 received, qint64) {
        if (received > settings_.maximumFeedBytes && !feedTooLarge_) {
            feedTooLarge_ = true;
            reply->abort();
        }
    });
    // finished is emitted for aborted replies too, so finishCheck sees every way a check ends.
    QObject::connect(reply, &QNetworkReply::finished, &network_,
                     [this, reply, userInitiated] { finishCheck(reply, userInitiated); });
    deadlineTimer_ = mainExecutor().postAfter(settings_.checkDeadline, [this, reply] {
        deadlineTimer_.reset();
        if (reply_ != reply) return;  // that check has ended
        deadlinePassed_ = true;
        reply->abort();
    });
}

void FeedUpdateFramework::finishCheck(QNetworkReply* reply, bool userInitiated) {
    // deleteLater, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    reply_.clear();
    if (deadlineTimer_) {
        mainExecutor().cancelTimer(*deadlineTimer_);
        deadlineTimer_.reset();
    }
    std::optional<std::string> failure;
    std::optional<FeedItem> newest;
    // The flags are tested before the reply's error. An abort leaves the reply with a cancellation
    // error, and its Qt text would otherwise hide the real reason.
    if (feedTooLarge_) {
        failure = "The update feed is larger than " + std::to_string(settings_.maximumFeedBytes) + " bytes.";
    } else if (deadlinePassed_) {
        // The cast truncates, so a 90500 ms deadline reads "90 seconds".
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings_.checkDeadline).count();
        failure = "The update check did not finish within " + std::to_string(seconds) + " seconds.";
    } else if (reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString().toStdString();
    } else {
        const QByteArray body = reply->readAll();
        try {
            newest = newestItem(parseUpdateFeed(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
        } catch (const UpdateFeedError& error) {
            failure = error.what();
        }
    }
    // Checking is possible again before any alert appears, because the boxes are non-modal and a
    // new check may be asked for while one is open.
    canCheck_.set(true);

    if (failure) {
        showFailure(userInitiated, *failure);
    } else if (newest && compareVersions(newest->item.version, settings_.currentVersion) > 0) {
        presentation_.prepareForUpdateOffer(newest->item, UpdateOfferState{.userInitiated = userInitiated});
        alerts_.showUpdateOffer(newest->item, newest->downloadAddress, settings_.currentDisplayVersion);
    } else if (userInitiated) {
        presentation_.prepareForAlert();
        alerts_.showUpToDate(settings_.currentDisplayVersion);
    }
}

// Failures of automatic checks are never shown.
void FeedUpdateFramework::showFailure(bool userInitiated, const std::string& reason) {
    if (!userInitiated) return;
    presentation_.prepareForAlert();
    alerts_.showCheckFailed(reason);
}

}  // namespace orvanta
