// Which single-instance place this session offers: the session bus's name
// where there is a session bus, else a lock file in $XDG_RUNTIME_DIR, else
// none (nothing can tell whether another Orvanta runs).
//
//   std::unique_ptr<SingleInstance> instance = chooseSingleInstance(BuildFacts::bundleIdentifier);
//
// Call it once, on the user-interface thread, with a QCoreApplication alive.
#pragma once

#include <memory>
#include <string>

#include "platform/session/single_instance.h"

namespace orvanta {

std::unique_ptr<SingleInstance> chooseSingleInstance(const std::string& bundleIdentifier);

}  // namespace orvanta
