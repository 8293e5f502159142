// The host name from the kernel.
#include "platform/linux/core/posix_host_info.h"

#include <unistd.h>

#include <array>
#include <climits>

namespace orvanta {

std::string PosixHostInfo::hostName() const {
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return std::string(name.data());
}

}  // namespace orvanta
