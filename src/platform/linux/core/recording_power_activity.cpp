// The recording power activity of a Linux desktop.
#include "platform/linux/core/recording_power_activity.h"

namespace orvanta {

PowerActivityToken RecordingPowerActivity::begin(std::uint64_t options, std::string_view reason) {
    const PowerActivityToken token{++lastId_};
    held_.push_back({token, options, std::string(reason)});
    return token;
}

void RecordingPowerActivity::end(PowerActivityToken token) {
    std::erase_if(held_, [&](const Activity& activity) { return activity.token == token; });
}

}  // namespace orvanta
