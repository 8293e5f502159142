// What Orvanta knows about its own build: identifier, versions, update feed.
//
// The bundle identifier names the application to the rest of the desktop (the
// keyring service, D-Bus names, the desktop file) and labels its queues.
//
//   const AppInfo& info = platformServices().appInfo();
//   SerialQueue queue(info.bundleIdentifier() + ".log");
#pragma once

#include <optional>
#include <string>

namespace orvanta {

class AppInfo {
public:
    virtual ~AppInfo() = default;

    // "org.orvanta.Orvanta" unless the build chose another.
    virtual std::string bundleIdentifier() const = 0;
    // The marketing version, "major.minor.patch".
    virtual std::string shortVersion() const = 0;
    // The build's full version.
    virtual std::string buildVersion() const = 0;
    // The address of the update feed; nothing when the build names none.
    virtual std::optional<std::string> updateFeedAddress() const = 0;
};

}  // namespace orvanta
