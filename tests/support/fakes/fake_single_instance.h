// A SingleInstance whose claim the test sets, which records the asks and can
// play a later start asking for the panel.
//
//   FakeSingleInstance instance;
//   instance.claimResult = InstanceClaim::second;
//   instance.askFailure = "no answer";      // askToShowPanel throws SingleInstanceError
//   instance.requestPanel();                // what a later start's ask does in the first
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/session/single_instance.h"

namespace orvanta::testing {

class FakeSingleInstance final : public SingleInstance {
public:
    void setShowPanelHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    // A later start's request, as the running Orvanta receives it.
    void requestPanel() {
        if (handler_) handler_();
    }
    bool hasHandler() const { return static_cast<bool>(handler_); }

    InstanceClaim claimResult = InstanceClaim::first;
    std::optional<std::string> claimFailure;
    std::optional<std::string> askFailure;
    int claims = 0;
    int asks = 0;

private:
    InstanceClaim doClaim() override {
        ++claims;
        if (claimFailure) throw SingleInstanceError(*claimFailure);
        return claimResult;
    }
    void doAskToShowPanel() override {
        ++asks;
        if (askFailure) throw SingleInstanceError(*askFailure);
    }

    std::function<void()> handler_;
};

}  // namespace orvanta::testing
