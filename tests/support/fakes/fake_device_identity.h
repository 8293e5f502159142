// DeviceIdentity with a text a test sets, counting how often it is asked.
#pragma once

#include <atomic>

#include "platform/core/device_identity.h"

namespace orvanta::testing {

class FakeDeviceIdentity final : public DeviceIdentity {
public:
    explicit FakeDeviceIdentity(std::optional<std::string> identityText = std::nullopt)
        : identity(std::move(identityText)) {}

    std::optional<std::string> machineIdentity() const override {
        ++calls;
        return identity;
    }

    std::optional<std::string> identity;
    mutable std::atomic<int> calls{0};
};

}  // namespace orvanta::testing
