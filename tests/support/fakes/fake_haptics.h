// A Haptics seam that records every pattern it was asked to play, in order.
//
//   FakeHaptics haptics;
//   ...
//   EXPECT_EQ(haptics.patterns(), std::vector{HapticPattern::generic});
#pragma once

#include <vector>

#include "platform/ui/haptics.h"

namespace orvanta::testing {

class FakeHaptics final : public Haptics {
public:
    void perform(HapticPattern pattern) override { patterns_.push_back(pattern); }
    const std::vector<HapticPattern>& patterns() const { return patterns_; }

private:
    std::vector<HapticPattern> patterns_;
};

}  // namespace orvanta::testing
