// The runtime part of the test environment: a virtual-time executor and a
// manual background runner, installed for the life of the object.
//
// Tests of anything above the runtime declare a TestEnvironment
// (test_environment.h), which holds one of these as `runtime` next to the
// fakes and the logger. The runtime's own tests, which need nothing else, may
// declare one alone:
//
//   class TaskTest : public ::testing::Test {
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
