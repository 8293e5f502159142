// Keeping Orvanta's memory out of core dumps and away from debuggers of the
// same user.
//
// While the session is open the process holds the session key, and for a
// moment the login password. A core dump (a crash, or gcore run by another
// program of the user) would write them to disk. hardenProcess turns core
// dumps off for the whole process and marks it non-dumpable, which also keeps
// other processes of the user from attaching to it or reading its memory
// through /proc. main calls it as it begins, before anything secret exists
// (only the handling of SIGTERM and SIGINT, which holds nothing, comes first).
//
//   int main() {
//       orvanta::hardenProcess();
//       ...
//   }
#pragma once

namespace orvanta {

// Sets the core-file limit (soft and hard) to 0 and the process's dumpable
// flag off. True when both took; a step that fails leaves the other in place.
bool hardenProcess() noexcept;

}  // namespace orvanta
