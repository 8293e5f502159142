// A LockScreenLayer that records which panels were moved into it and out of
// it, for tests of the panels that platforms with such a layer would lift
// over the lock screen.
//
//   FakeLockScreenLayer layer;
//   ScopedPlatformServices present(env.services().setLockScreenLayer(&layer));   // absent unless set
//   ...
//   EXPECT_EQ(layer.calls(), (std::vector<FakeLockScreenLayer::Call>{{Op::add, &panel}}));
#pragma once

#include <vector>

#include "platform/ui/lock_screen_layer.h"

namespace orvanta::testing {

class FakeLockScreenLayer final : public LockScreenLayer {
public:
    enum class Op { add, remove };
    struct Call {
        Op op;
        const OverlayPanel* panel;
        bool operator==(const Call&) const = default;
    };

    void addWindow(OverlayPanel& panel) override { calls_.push_back({Op::add, &panel}); }
    void removeWindow(OverlayPanel& panel) override { calls_.push_back({Op::remove, &panel}); }

    const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

}  // namespace orvanta::testing
