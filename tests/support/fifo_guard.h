// FIFOs where Orvanta expects files, and a guard that a call does not wait on one.
//
//   makeFifo(dir / "defaults.json");
//   EXPECT_TRUE(returnsWithoutWaitingOn(dir / "defaults.json", [&] { store.object("k"); }));
//
// An open of a FIFO waits until its other end is opened, for ever if nobody
// does. The guard runs the call on the calling thread (so that calls bound to
// the user-interface thread run where they must) and watches it from another:
// when it has not returned within the limit, the watchdog opens the FIFO
// itself, which lets a waiting open go on, and the guard answers false once
// the call has ended. A call that behaves costs no waiting at all.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace orvanta::testing {

// Makes a FIFO at `path` (mode 0600); throws std::runtime_error when it cannot.
void makeFifo(const std::filesystem::path& path);

// Whether `call` returned within `limit` (exceptions it throws count as
// returning).
bool returnsWithoutWaitingOn(const std::filesystem::path& fifo, const std::function<void()>& call,
                             std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace orvanta::testing
