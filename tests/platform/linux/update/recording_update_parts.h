// Stand-ins for what the feed updater talks to, all writing into one list of
// events so that a test sees their order: an update policy that allows or
// refuses, a presentation delegate, and alerts.
//
//   Events events;
//   RecordingPolicy policy(events);
//   RecordingPresentation presentation(events);
//   RecordingAlerts alerts(events);
//   ...
//   EXPECT_EQ(events, (Events{"allowsCheck", "prepareForUpdateOffer 1.3 (1.3.0) user", "offer ..."}));
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/update/update_alerts.h"
#include "platform/update/update_framework.h"

namespace orvanta::testing {

using Events = std::vector<std::string>;

class RecordingPolicy final : public UpdaterDelegate {
public:
    explicit RecordingPolicy(Events& events) : events_(events) {}

    void allowsCheck() override {
        events_.push_back("allowsCheck");
        if (refusal) throw std::runtime_error(*refusal);
    }
    bool deferRelaunch(std::function<void()>) override {
        events_.push_back("deferRelaunch");
        return false;
    }
    bool wantsPermissionPrompt() override {
        events_.push_back("wantsPermissionPrompt");
        return prompt;
    }

    std::optional<std::string> refusal;  // set: checks are refused with this reason
    bool prompt = false;

private:
    Events& events_;
};

class RecordingPresentation final : public UpdateUserDriverDelegate {
public:
    explicit RecordingPresentation(Events& events) : events_(events) {}

    void prepareForAlert() override { events_.push_back("prepareForAlert"); }
    void prepareForUpdateOffer(const UpdateItem& item, const UpdateOfferState& state) override {
        events_.push_back("prepareForUpdateOffer " + item.displayVersion + " (" + item.version + ") " +
                          (state.userInitiated ? "user" : "automatic"));
    }

private:
    Events& events_;
};

class RecordingAlerts final : public UpdateAlerts {
public:
    explicit RecordingAlerts(Events& events) : events_(events) {}

    void showUpdateOffer(const UpdateItem& item, const std::string& downloadAddress,
                         const std::string& currentDisplayVersion) override {
        events_.push_back("offer " + item.displayVersion + " (" + item.version + ") " + downloadAddress +
                          " current " + currentDisplayVersion);
    }
    void showUpToDate(const std::string& currentDisplayVersion) override {
        events_.push_back("upToDate " + currentDisplayVersion);
    }
    void showCheckFailed(const std::string& reason) override {
        lastFailure = reason;
        events_.push_back("failed");
    }
    bool askToCheckAutomatically() override {
        events_.push_back("askToCheckAutomatically");
        return answer;
    }

    std::string lastFailure;
    bool answer = false;

private:
    Events& events_;
};

}  // namespace orvanta::testing
