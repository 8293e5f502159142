// A PowerActivity that records the activities begun and ended.
//
//   FakePowerActivity power;
//   ...
//   EXPECT_EQ(power.held().size(), 1u);
//   EXPECT_EQ(power.held().at(0).reason, "Face unlock scan in progress");
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/power_activity.h"

namespace orvanta::testing {

class FakePowerActivity final : public PowerActivity {
public:
    struct Activity {
        PowerActivityToken token;
        std::uint64_t options = 0;
        std::string reason;
    };

    PowerActivityToken begin(std::uint64_t options, std::string_view reason) override {
        const PowerActivityToken token{++begun_};
        held_.push_back({token, options, std::string(reason)});
        return token;
    }
    void end(PowerActivityToken token) override {
        ++ends_;
        std::erase_if(held_, [&](const Activity& activity) { return activity.token == token; });
    }

    // The activities begun and not yet ended, oldest first.
    const std::vector<Activity>& held() const { return held_; }
    std::size_t begun() const { return begun_; }
    std::size_t ends() const { return ends_; }

private:
    std::vector<Activity> held_;
    std::uint64_t begun_ = 0;
    std::size_t ends_ = 0;
};

}  // namespace orvanta::testing
