// Installs a set of platform services for one test and puts the previous set
// back when the test ends.
//
//   FakeCrypto crypto;
//   PlatformServices services;
//   services.crypto = &crypto;
//   ScopedPlatformServices scope(services);
#pragma once

#include "platform/core/platform_services.h"

namespace orvanta::testing {

class ScopedPlatformServices {
public:
    explicit ScopedPlatformServices(const PlatformServices& services)
        : previous_(installPlatformServices(services)) {}
    ~ScopedPlatformServices() { installPlatformServices(previous_); }
    ScopedPlatformServices(const ScopedPlatformServices&) = delete;
    ScopedPlatformServices& operator=(const ScopedPlatformServices&) = delete;

private:
    PlatformServices previous_;
};

}  // namespace orvanta::testing
