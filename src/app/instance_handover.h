// The first thing a start of Orvanta decides: run, or leave the data folder
// to the Orvanta that already runs.
//
// A start that finds the single-instance place taken asks the running Orvanta
// to open its panel and ends with status 0, saying what happened in one line
// on standard error (a start from a terminal shows it); it says so also when
// the running Orvanta could not be asked (it sees another session bus, or
// none). A start with a camera replay is a new start only: it asks for
// nothing and ends with status 2 and one line.
//
//   auto instance = sessionSingleInstance();
//   if (auto status = claimOrHandOver(instance.get(), replay.has_value(), std::cerr)) return *status;
//
// Where there is no data folder (no home), there is no face file to share,
// and the start says in one line that it cannot tell and runs. A lock file
// that cannot be used ends the start with status 1 and one line: running
// without it could put two copies on one face file. User-interface thread,
// before anything else starts.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "platform/session/single_instance.h"

namespace orvanta {

// The single-instance place of this user's data folder, under Orvanta's
// bundle identifier; nullptr when there is no data folder.
std::unique_ptr<SingleInstance> sessionSingleInstance();

// Claims `instance` (nullptr: none). Nothing when this start goes on; else
// the status it ends with: 0 handed over to the running Orvanta, 1 the place
// cannot be used, 2 a camera replay (`withCameraReplay`) while Orvanta runs.
// Writes at most one line on `errors`.
std::optional<int> claimOrHandOver(SingleInstance* instance, bool withCameraReplay, std::ostream& errors);

}  // namespace orvanta
