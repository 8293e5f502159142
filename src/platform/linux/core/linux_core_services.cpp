// LinuxCoreServices: one of each core backend.
#include "platform/linux/core/linux_core_services.h"

#include "platform/linux/core/posix_files.h"

namespace orvanta {

LinuxCoreServices::LinuxCoreServices()
    : paths_(XdgAppPaths::Environment::ofThisProcess()),
      defaults_(paths_.defaultsFile().value_or("")),
      loginItem_(paths_.autostartDirectory(), appInfo_.bundleIdentifier(), paths_.loginItemProgram()) {
    // Folders kept from earlier runs may have been made by hand or under another
    // umask, and a run killed mid-write leaves its temporary file behind.
    for (const auto& folder : paths_.ownFolders()) posix::tidyPrivateFolder(folder);
}

void LinuxCoreServices::fill(PlatformServices& services) {
    services.setDefaults(defaults_)
        .setPaths(paths_)
        .setFileSystem(fileSystem_)
        .setConsole(console_)
        .setAppInfo(appInfo_)
        .setDeviceIdentity(deviceIdentity_)
        .setCrypto(crypto_)
        .setLoginItems(loginItem_)
        .setPowerActivity(powerActivity_);
}

}  // namespace orvanta
