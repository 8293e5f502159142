// A stable text that tells this machine from others.
//
// It is only ever hashed together with a salt (the developer-mode device code);
// never show or log it.
//
//   std::string identity = deviceIdentity.machineIdentity().value_or("unknown");
#pragma once

#include <optional>
#include <string>

namespace orvanta {

class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    // The machine's identity text, or nothing when the system does not give one.
    virtual std::optional<std::string> machineIdentity() const = 0;
};

}  // namespace orvanta
