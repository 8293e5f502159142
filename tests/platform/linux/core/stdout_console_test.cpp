// StdoutConsole: whole writes, and a closed reader that does not end the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/linux/core/stdout_console.h"

namespace orvanta {
namespace {

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

TEST(StdoutConsoleTest, WritesTextUnchanged) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        StdoutConsole console(fds[1]);
        console.write("2026-01-02T03:04:05.678Z a\tb \xed\x95\x9c\n");
        console.write("");
        console.write("no newline");
    }
    ::close(fds[1]);
    EXPECT_EQ(drain(fds[0]), "2026-01-02T03:04:05.678Z a\tb \xed\x95\x9c\nno newline");
    ::close(fds[0]);
}

TEST(StdoutConsoleTest, LinesFromManyThreadsStayWhole) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string received;
    std::thread reader([&] { received = drain(fds[0]); });
    const std::string line = std::string(3000, 'x') + "\n";
    {
        StdoutConsole console(fds[1]);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&] {
                for (int i = 0; i < 50; ++i) console.write(line);
            });
        }
        for (auto& w : writers) w.join();
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    ASSERT_EQ(received.size(), 200 * line.size());
    for (std::size_t at = 0; at < received.size(); at += line.size()) {
        ASSERT_EQ(received.compare(at, line.size(), line), 0) << "at " << at;
    }
}

TEST(StdoutConsoleTest, AClosedReaderDoesNotEndTheProcess) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    StdoutConsole console(fds[1]);
    console.write("nobody reads this\n");  // raises SIGPIPE, which must be swallowed
    console.write("nor this\n");

    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);  // the thread's mask is back as it was
    ::close(fds[1]);
}

}  // namespace
}  // namespace orvanta
