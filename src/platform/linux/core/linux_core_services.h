// The real Linux backends of the core seams, made together for main().
//
//   LinuxCoreServices core;
//   PlatformServices services;
//   core.fill(services);
//   installPlatformServices(services);
//
// The object must outlive every use of the services it filled in.
#pragma once

#include "platform/linux/core/build_app_info.h"
#include "platform/linux/core/json_defaults_store.h"
#include "platform/linux/core/recording_power_activity.h"
#include "platform/linux/core/machine_id_identity.h"
#include "platform/linux/core/openssl_crypto.h"
#include "platform/linux/core/posix_file_system.h"
#include "platform/linux/core/stdout_console.h"
#include "platform/linux/core/xdg_app_paths.h"
#include "platform/linux/core/xdg_autostart_login_item.h"
#include "platform/core/platform_services.h"

namespace orvanta {

class LinuxCoreServices {
public:
    // Reads this process's environment for the XDG folders, and tidies the
    // folders of earlier runs that are there: each is made private (0700) and
    // loses the temporary files of atomic writes that a kill cut short.
    LinuxCoreServices();

    // Points the core members of `services` (defaults, paths, fileSystem, console,
    // appInfo, deviceIdentity, crypto, loginItems, powerActivity) at these backends.
    void fill(PlatformServices& services);

    const XdgAppPaths& paths() const { return paths_; }
    const JsonDefaultsStore& defaults() const { return defaults_; }
    JsonDefaultsStore& defaults() { return defaults_; }

private:
    XdgAppPaths paths_;
    JsonDefaultsStore defaults_;
    PosixFileSystem fileSystem_;
    StdoutConsole console_;
    BuildAppInfo appInfo_;
    MachineIdIdentity deviceIdentity_;
    OpenSslCrypto crypto_;
    XdgAutostartLoginItem loginItem_;
    RecordingPowerActivity powerActivity_;
};

}  // namespace orvanta
