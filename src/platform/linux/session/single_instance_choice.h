// The single-instance place of this start: the lock file in Orvanta's data
// folder, with the session bus that DBUS_SESSION_BUS_ADDRESS names (if set)
// for the panel, connected only once the lock has decided; none when there
// is no data folder (no home: then there is no face file to share either).
// A start without a bus address never has one started for it.
//
//   std::unique_ptr<SingleInstance> instance =
//       chooseSingleInstance(BuildFacts::bundleIdentifier, paths.dataDirectory());
//
// Call it once, on the user-interface thread, with a QCoreApplication alive.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/session/single_instance.h"

namespace orvanta {

// The lock file is "<bundleIdentifier>.lock" in `dataDirectory`.
std::unique_ptr<SingleInstance> chooseSingleInstance(const std::string& bundleIdentifier,
                                                     const std::optional<std::filesystem::path>& dataDirectory);

}  // namespace orvanta
