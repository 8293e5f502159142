// Installs a set of platform services for part of a test and puts the
// previous set back when it goes (the TestEnvironment installs the test's own).
//
//   ReadFailingFileSystem failing(env.fileSystem());
//   ScopedPlatformServices unreadable(env.services().setFileSystem(failing));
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
