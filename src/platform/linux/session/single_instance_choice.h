// The single-instance place of this start: the lock file in Orvanta's data
// folder, with the session bus this start sees (if any) for the panel; none
// when there is no data folder (no home: then there is no face file to
// share either).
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
