// Catches what code under test writes with AppLog, for the duration of a test.
//
//   CapturedLog log;
//   ...code that calls AppLog::log...
//   EXPECT_EQ(log.messages(), std::vector<std::string>{"camera configured: ..."});
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/app_logger.h"
#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_console.h"
#include "support/fakes/fake_file_system.h"

namespace orvanta::testing {

class CapturedLog {
public:
    CapturedLog() { installAppLogger(&logger_); }
    ~CapturedLog() { installAppLogger(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The messages logged so far, without their time stamps.
    std::vector<std::string> messages() {
        {
            ScopedAllowBlocking allow("the test waits for the log queue before it reads the lines");
            logger_.flush();
        }
        std::vector<std::string> result;
        std::istringstream lines(console_.text());
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            result.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return result;
    }

private:
    FakeFileSystem fileSystem_;
    FakeConsole console_;
    AppLogger logger_{"org.orvanta.Orvanta.test.log", fileSystem_, console_, std::filesystem::path("/logs")};
};

}  // namespace orvanta::testing
