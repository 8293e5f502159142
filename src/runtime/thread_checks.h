// Checks that the threading rules hold, in every build made with ORVANTA_THREAD_CHECKS.
//
// Orvanta's state belongs to the user-interface thread. Objects confined to it
// (every Observable, the controllers) say so with a check in the functions
// that touch their state; a call from another thread while a main executor is
// installed aborts the process with a message naming the function, so a test
// that breaks the rule fails where it broke it instead of racing quietly. The
// application built for users logs such a slip once and carries on instead
// (thread_rule_slips.h).
//
//   void CameraManager::stop(std::optional<std::int64_t> ownerToken) {
//       ORVANTA_ASSERT_MAIN_THREAD();
//       ...
//   }
//
// The checks are on in both build presets (the CMake option
// ORVANTA_THREAD_CHECKS, independent of NDEBUG) and cost one atomic load and a
// thread-id comparison. Before any executor is installed (at start-up, in a
// test without one) there is no user-interface thread yet and nothing fails.
// Blocking calls have their own check: scoped_blocking_call.h.
#pragma once

#ifndef ORVANTA_THREAD_CHECKS
#define ORVANTA_THREAD_CHECKS 0
#endif

namespace orvanta {

// Whether this build checks the threading rules.
inline constexpr bool threadChecksEnabled = ORVANTA_THREAD_CHECKS != 0;

// True when a main executor is installed and the caller runs on its thread.
bool isOnMainThread();

// Aborts, naming `where`, when a main executor is installed and the caller is
// not on its thread. Checked builds call it through the macros below.
void assertOnMainThread(const char* where);

}  // namespace orvanta

#if ORVANTA_THREAD_CHECKS
// Names the enclosing function in the message.
#define ORVANTA_ASSERT_MAIN_THREAD() ::orvanta::assertOnMainThread(__func__)
// Names `where` (a string literal such as "Observable::set") in the message.
#define ORVANTA_ASSERT_MAIN_THREAD_IN(where) ::orvanta::assertOnMainThread(where)
#else
#define ORVANTA_ASSERT_MAIN_THREAD() ((void)0)
#define ORVANTA_ASSERT_MAIN_THREAD_IN(where) ((void)0)
#endif
