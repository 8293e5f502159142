// LinuxCoreServices: one of each core backend.
#include "platform/linux/core/linux_core_services.h"

namespace orvanta {

LinuxCoreServices::LinuxCoreServices()
    : paths_(XdgAppPaths::Environment::ofThisProcess()), defaults_(paths_.defaultsFile().value_or("")) {}

void LinuxCoreServices::fill(PlatformServices& services) {
    services.defaults = &defaults_;
    services.paths = &paths_;
    services.fileSystem = &fileSystem_;
    services.console = &console_;
    services.appInfo = &appInfo_;
    services.deviceIdentity = &deviceIdentity_;
    services.crypto = &crypto_;
}

}  // namespace orvanta
