// The installed platform services.
#include "platform/core/platform_services.h"

#include <utility>

namespace orvanta {

namespace {
PlatformServices& installed() {
    static PlatformServices services;
    return services;
}
}  // namespace

PlatformServices installPlatformServices(const PlatformServices& services) {
    return std::exchange(installed(), services);
}

const PlatformServices& platform() { return installed(); }

}  // namespace orvanta
