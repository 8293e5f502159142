// The first thing a start of Orvanta decides: run, or hand over to the
// Orvanta that already runs in this session.
//
// A start that finds the single-instance place taken asks the running Orvanta
// to open its panel and ends with status 0, saying what happened in one line
// on standard error (a start from a terminal or `scripts/run` shows it):
//
//   auto instance = sessionSingleInstance();
//   if (!claimOrHandOver(instance.get(), std::cerr)) return 0;   // handed over
//
// Where nothing can tell whether another Orvanta runs (no session bus and no
// runtime folder, or a lock file that cannot be used), the start says so in
// one line and runs. User-interface thread, before anything else starts.
#pragma once

#include <memory>
#include <ostream>

#include "platform/session/single_instance.h"

namespace orvanta {

// The single-instance place of this session, under Orvanta's bundle
// identifier; nullptr when the session offers none.
std::unique_ptr<SingleInstance> sessionSingleInstance();

// Claims `instance` (nullptr: none). True when this start goes on; false
// when another Orvanta runs and was handed the start. Writes at most one line
// on `errors`.
bool claimOrHandOver(SingleInstance* instance, std::ostream& errors);

}  // namespace orvanta
