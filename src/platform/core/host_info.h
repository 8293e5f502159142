// The name this computer goes by on the network, for texts that tell
// machines apart (the subject of a problem report).
//
//   std::string subject = "오르반 문제 신고 — " + host.hostName();
#pragma once

#include <string>

namespace orvanta {

class HostInfo {
public:
    virtual ~HostInfo() = default;

    // The host name; empty when it cannot be read.
    virtual std::string hostName() const = 0;
};

}  // namespace orvanta
