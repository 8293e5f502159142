// Marks calls that may block the calling thread, so that none of them runs on
// the user-interface thread by accident.
//
// A call into the keyring daemon, a PAM conversation, an fsync, opening or
// stopping a camera, waiting for another thread: each can take from
// milliseconds to as long as a user takes to answer a prompt, and on the
// user-interface thread every one of those milliseconds is a frozen panel.
// The code that makes such a call says so with a ScopedBlockingCall for the
// length of the call. In checked builds (ORVANTA_THREAD_CHECKS) a marker made
// on the user-interface thread aborts the process with a message naming the
// call, unless an enclosing ScopedAllowBlocking on the same thread names why
// blocking is right there (typically: an operation whose answer its callers
// need synchronously). Everywhere else, and in unchecked builds, they cost nothing.
//
//   // at a seam's front, once for every backend and fake behind it
//   OSStatus KeychainStore::remove(const KeychainItemRef& item) {
//       ScopedBlockingCall blocking("KeychainStore::remove");
//       return doRemove(item);
//   }
//
//   // on the user-interface thread, where a synchronous answer is the contract
//   void SessionController::refresh() {
//       ScopedAllowBlocking allow("refresh reports at once whether a password is stored");
//       hasPassword_.set(Keychain::exists(Keychain::encryptedPasswordAccount));
//   }
//
//   // otherwise: move the call off the thread
//   co_await runInBackground([] { return Keychain::readData(account); });
//
// A marker on the user-interface thread without an allowance aborts instead of
// throwing: a thrown error could be caught and turned into an ordinary failure
// by the code around the call (a camera that "could not open"), hiding the
// broken rule. Tests check the abort with GoogleTest death tests. The
// application built for users logs the slip once instead of aborting and lets
// the call go on (thread_rule_slips.h).
//
// Never keep an allowance alive across a co_await: other tasks run on the
// thread while this one is suspended, and the allowance would cover them too.
#pragma once

#include "runtime/thread_checks.h"

namespace orvanta {

namespace detail {
void checkBlockingAllowed(const char* what);
void beginBlockingAllowance(const char* reason);
void endBlockingAllowance();
}  // namespace detail

class ScopedBlockingCall {
public:
    // `what` names the call in the failure message ("pam_authenticate").
    explicit ScopedBlockingCall([[maybe_unused]] const char* what) {
#if ORVANTA_THREAD_CHECKS
        detail::checkBlockingAllowed(what);
#endif
    }
    ScopedBlockingCall(const ScopedBlockingCall&) = delete;
    ScopedBlockingCall& operator=(const ScopedBlockingCall&) = delete;
};

class ScopedAllowBlocking {
public:
    // `reason` says why blocking this thread is right here; it must not be empty.
    explicit ScopedAllowBlocking([[maybe_unused]] const char* reason) {
#if ORVANTA_THREAD_CHECKS
        detail::beginBlockingAllowance(reason);
#endif
    }
    ~ScopedAllowBlocking() {
#if ORVANTA_THREAD_CHECKS
        detail::endBlockingAllowance();
#endif
    }
    ScopedAllowBlocking(const ScopedAllowBlocking&) = delete;
    ScopedAllowBlocking& operator=(const ScopedAllowBlocking&) = delete;
};

// The reason of the innermost allowance active on this thread, or nullptr
// (always nullptr in unchecked builds).
const char* currentBlockingAllowance();

}  // namespace orvanta
