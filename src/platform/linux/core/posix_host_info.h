// HostInfo from gethostname(2).
#pragma once

#include "platform/core/host_info.h"

namespace orvanta {

class PosixHostInfo final : public HostInfo {
public:
    std::string hostName() const override;
};

}  // namespace orvanta
