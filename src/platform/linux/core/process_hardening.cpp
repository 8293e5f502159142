// No core dumps and no dumpable flag for the Orvanta process.
#include "platform/linux/core/process_hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace orvanta {

bool hardenProcess() noexcept {
    const rlimit noCore{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

}  // namespace orvanta
