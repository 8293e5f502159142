// A logger that keeps what code under test writes with AppLog, in memory.
//
// The TestEnvironment installs one for every test (its `log`), so AppLog goes
// here instead of a file in the user's home:
//
//   ...code that calls AppLog::log...
//   EXPECT_EQ(env.log.messages(), std::vector<std::string>{"camera configured: ..."});
//
// Lines are written on the logger's own queue, as in the application; every
// reading waits for the lines logged before it.
#pragma once

#include <filesystem>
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
    CapturedLog() = default;
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    AppLogger& logger() { return logger_; }

    // The messages logged so far, without their time stamps.
    std::vector<std::string> messages() {
        std::vector<std::string> result;
        std::istringstream lines(consoleText());
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            result.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return result;
    }
    // Everything echoed to standard output so far, time stamps and line feeds included.
    std::string consoleText() {
        flush();
        return console_.text();
    }
    // The log file's whole content so far (empty before the first line).
    std::string fileText() {
        flush();
        return fileSystem_.contents(logDirectory / LogFile::fileName).value_or("");
    }

    inline static const std::filesystem::path logDirectory{"/logs"};

private:
    void flush() {
        ScopedAllowBlocking allow("the test waits for the log queue before it reads the lines");
        logger_.flush();
    }

    FakeFileSystem fileSystem_;
    FakeConsole console_;
    AppLogger logger_{"org.orvanta.Orvanta.test.log", fileSystem_, console_, logDirectory};
};

}  // namespace orvanta::testing
