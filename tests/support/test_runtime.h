// A test fixture member that installs a virtual-time executor and a manual
// background runner for the life of the test, and uninstalls them after.
//
//   class CoordinatorTest : public ::testing::Test {
//   protected:
//       orvanta::testing::TestRuntime runtime;   // declare it first: it must outlive the rest
//   };
//   runtime.ui.advance(300ms);
//   runtime.background.runAll();
#pragma once

#include "runtime/background_runner.h"
#include "runtime/executor.h"
#include "support/manual_background_runner.h"
#include "support/manual_executor.h"

namespace orvanta::testing {

class TestRuntime {
public:
    TestRuntime() {
        installMainExecutor(&ui);
        installBackgroundRunner(&background);
    }
    ~TestRuntime() {
        // Release suspended tasks while the executor is still installed.
        background.discardAll();
        ui.discardAll();
        installBackgroundRunner(nullptr);
        installMainExecutor(nullptr);
    }
    TestRuntime(const TestRuntime&) = delete;
    TestRuntime& operator=(const TestRuntime&) = delete;

    ManualExecutor ui;
    ManualBackgroundRunner background;
};

}  // namespace orvanta::testing
