// LoginItemService as an XDG autostart entry: the desktop starts at login the
// programs named by the .desktop files in $XDG_CONFIG_HOME/autostart.
//
// Registering writes "<bundle id>.desktop" there (atomically, the folder made
// when missing) with an Exec line that starts the program it was given (the
// installed program where there is one, XdgAppPaths::loginItemProgram); unregistering
// removes that file, and a file that is not there counts as removed. The status
// is read from the file each time:
//
//   no file, or one that cannot be read            notRegistered
//   Hidden=true or X-GNOME-Autostart-enabled=false notRegistered (switched off in the desktop's settings)
//   no Exec line, or one that cannot be read       notRegistered
//   Exec names a path that is not an executable    notFound (the program was moved or removed)
//   otherwise                                      enabled
//
// A program named without a folder ("Exec=orvanta") is taken as found.
//
//   XdgAutostartLoginItem item(paths.autostartDirectory(), "org.orvanta.Orvanta", paths.loginItemProgram());
//   item.registerItem();          // ~/.config/autostart/org.orvanta.Orvanta.desktop
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/login_item_service.h"

namespace orvanta {

class XdgAutostartLoginItem final : public LoginItemService {
public:
    // `autostartDirectory` is nothing when the user has no home folder; then
    // registering fails and the status is notRegistered.
    XdgAutostartLoginItem(std::optional<std::filesystem::path> autostartDirectory, const std::string& bundleIdentifier,
                          std::filesystem::path program);

    void registerItem() override;
    void unregisterItem() override;
    LoginItemStatus status() const override;

    // The entry's file; nothing without an autostart folder.
    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    std::optional<std::filesystem::path> file_;
    std::filesystem::path program_;
};

}  // namespace orvanta
