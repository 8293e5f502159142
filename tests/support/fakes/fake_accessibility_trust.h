// An AccessibilityTrust whose answer the test sets.
//
//   FakeAccessibilityTrust trust;          // not trusted
//   trust.setTrusted(true);
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/input/accessibility_trust.h"

namespace orvanta::testing {

// Both isTrusted and requestTrust return whatever setTrusted last stored; requestTrust never
// grants trust by itself, it only counts the call.
class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit FakeAccessibilityTrust(bool trusted = false) : trusted_(trusted) {}

    bool isTrusted() const override {
        ++checks_;
        return trusted_.load();
    }
    bool requestTrust() override {
        ++requests_;
        return trusted_.load();
    }

    void setTrusted(bool trusted) { trusted_.store(trusted); }
    std::size_t checks() const { return checks_.load(); }
    std::size_t requests() const { return requests_.load(); }

private:
    std::atomic<bool> trusted_;
    // This counter is mutable because isTrusted is const yet still counts; atomics let the fake be
    // called from any thread.
    mutable std::atomic<std::size_t> checks_{0};
    std::atomic<std::size_t> requests_{0};
};

}  // namespace orvanta::testing
