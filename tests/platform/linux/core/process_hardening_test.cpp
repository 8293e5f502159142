// hardenProcess, run in a child process so the test program itself stays as it was.
#include "platform/linux/core/process_hardening.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {
namespace {

// Runs `check` in a forked child and returns its exit code (-1 when it did not exit).
template <class F>
int inChild(F&& check) {
    const pid_t child = fork();
    if (child == 0) _exit(check());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ProcessHardeningTest, NoCoreDumpsAndNotDumpable) {
    const int code = inChild([] {
        // Start from a process that would dump: the largest core limit allowed and the dumpable flag.
        rlimit some{};
        if (getrlimit(RLIMIT_CORE, &some) != 0) return 10;
        some.rlim_cur = some.rlim_max;
        if (setrlimit(RLIMIT_CORE, &some) != 0 || prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) return 11;
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) return 12;

        if (!hardenProcess()) return 1;
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return 2;
        rlimit core{};
        if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) return 3;
        // The hard limit is gone too: nothing later in the process can raise it again.
        if (geteuid() != 0) {
            const rlimit again{1024, 1024};
            if (setrlimit(RLIMIT_CORE, &again) == 0) return 4;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orvanta
