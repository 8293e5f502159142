// The power activity on a Linux desktop: nothing to hold, so it only records.
//
// What a process activity asks for elsewhere (stay responsive, no
// throttling of a busy process) a Linux session already gives every process,
// and system idle sleep stays allowed by the activity Orvanta begins. This
// backend therefore holds nothing with the system; it keeps the activities
// begun and not yet ended, so that the process can tell what it is doing.
//
//   RecordingPowerActivity power;
//   PowerActivityToken token = power.begin(options, "Face unlock scan in progress");
//   power.held();        // that activity
//   power.end(token);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/power_activity.h"

namespace orvanta {

class RecordingPowerActivity final : public PowerActivity {
public:
    struct Activity {
        PowerActivityToken token;
        std::uint64_t options = 0;
        std::string reason;
    };

    PowerActivityToken begin(std::uint64_t options, std::string_view reason) override;
    void end(PowerActivityToken token) override;

    // The activities begun and not yet ended, oldest first.
    const std::vector<Activity>& held() const { return held_; }

private:
    std::vector<Activity> held_;
    std::uint64_t lastId_ = 0;
};

}  // namespace orvanta
