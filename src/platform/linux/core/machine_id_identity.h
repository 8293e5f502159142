// DeviceIdentity from the systemd machine ID file (/etc/machine-id).
//
// The ID is meant to stay private: Orvanta only hashes it with a salt.
#pragma once

#include <filesystem>

#include "platform/core/device_identity.h"

namespace orvanta {

class MachineIdIdentity final : public DeviceIdentity {
public:
    explicit MachineIdIdentity(std::filesystem::path file = "/etc/machine-id") : file_(std::move(file)) {}
    // The file's text without its trailing line break; nothing when the file cannot
    // be read or holds nothing.
    std::optional<std::string> machineIdentity() const override;

private:
    std::filesystem::path file_;
};

}  // namespace orvanta
