// A small HTTP server on 127.0.0.1 for the updater's tests: it answers GET
// requests for the paths it was given, counts what it was asked, and can hold
// its answers back to keep a check in flight.
//
//   LoopbackHttpServer server;
//   server.serve("/appcast.xml", 200, feedText);
//   std::string address = server.address("/appcast.xml");   // http://127.0.0.1:<port>/appcast.xml
//   ...
//   EXPECT_TRUE(pumpQtEventsUntil([&] { return server.requests().size() == 1; }));
//
// Runs on the Qt event loop of the test's thread; it only serves while the
// test pumps that loop.
#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvanta::testing {

// Processes Qt events until `done()` holds or `realTimeout` passes; returns done().
bool pumpQtEventsUntil(const std::function<bool()>& done, int realTimeoutMs = 10000);

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string address(const std::string& path) const;
    // Answers GET `path` with `status` and `body`; every other path gets 404.
    void serve(const std::string& path, int status, std::string body,
               std::string contentType = "application/rss+xml");
    // Answers GET `path` with status 200 and the headers at once, then sends
    // `body` one byte every `intervalMs` and closes after the last: a slow
    // server that is never silent for long. Bounded by the body's length.
    void serveTrickling(const std::string& path, std::string body, int intervalMs);
    // While held, requests are taken but not answered; releasing answers them.
    void hold() { holding_ = true; }
    void release();

    // The paths asked for, in order.
    const std::vector<std::string>& requests() const { return requests_; }
    // How many body bytes the trickling answers have sent so far.
    std::size_t trickledBytes() const { return trickled_; }

private:
    struct Route {
        int status;
        std::string body;
        std::string contentType;
        int trickleIntervalMs = 0;  // 0: the body at once
    };
    void trickle(QTcpSocket* socket, std::string body, int intervalMs);
    void onConnection();
    void answer(QTcpSocket* socket, const std::string& path);

    QTcpServer server_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::map<QTcpSocket*, QByteArray> received_;  // what each connection sent so far
    std::vector<std::pair<QPointer<QTcpSocket>, std::string>> held_;
    bool holding_ = false;
    std::size_t trickled_ = 0;
};

}  // namespace orvanta::testing
