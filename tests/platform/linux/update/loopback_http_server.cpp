// LoopbackHttpServer: one request per connection, answered and closed.
#include "loopback_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace orvanta::testing {

// Processes Qt events in slices of at most 20 ms until done returns true, and gives false once
// more than realTimeoutMs of real time has passed. done is checked before each slice, so a
// condition that is already true returns at once without processing any events.
bool pumpQtEventsUntil(const std::function<bool()>& done, int realTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > realTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

LoopbackHttpServer::LoopbackHttpServer() {
    // Port 0 lets the system pick a free port, which address() reads back from the server.
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen on 127.0.0.1");
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { onConnection(); });
}

// Held clients are aborted so that none is left waiting for an answer once the server is gone.
LoopbackHttpServer::~LoopbackHttpServer() {
    for (auto& [socket, path] : held_) {
        if (socket) socket->abort();
    }
}

std::string LoopbackHttpServer::address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
}

void LoopbackHttpServer::serve(const std::string& path, int status, std::string body, std::string contentType) {
    // This replaces any earlier route for the path, and only requests answered after this call get
    // the new one.
    routes_[path] = Route{status, std::move(body), std::move(contentType)};
}

void LoopbackHttpServer::serveTrickling(const std::string& path, std::string body, int intervalMs) {
    // A trickled route always answers 200 with an RSS content type.
    routes_[path] = Route{200, std::move(body), "application/rss+xml", intervalMs};
}

void LoopbackHttpServer::release() {
    // Cleared first so that requests arriving while this runs are answered at once instead of
    // being held.
    holding_ = false;
    auto held = std::move(held_);
    held_.clear();
    for (auto& [socket, path] : held) {
        if (socket) answer(socket, path);
    }
}

void LoopbackHttpServer::onConnection() {
    // One signal can stand for several connections, so the loop takes every pending one.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The partly read request of a socket is dropped when the socket is destroyed, so the map
        // never keeps a dangling pointer.
        QObject::connect(socket, &QObject::destroyed, &server_, [this, socket] { received_.erase(socket); });
        QObject::connect(socket, &QTcpSocket::readyRead, &server_, [this, socket] {
            // Bytes add up per socket until the blank line that ends the headers, and any body is
            // ignored.
            QByteArray& request = received_[socket];
            request += socket->readAll();
            if (!request.contains("\r\n\r\n")) return;
            // The path is the second word of the request line, so "GET /appcast.xml HTTP/1.1"
            // gives "/appcast.xml"; a line with fewer words gives an empty path, which is still
            // recorded.
            const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
            const std::string path = firstLine.size() >= 2 ? firstLine[1].toStdString() : std::string();
            // Recorded before holding is checked, so tests can see that a held request has
            // arrived.
            requests_.push_back(path);
            if (holding_) {
                held_.emplace_back(socket, path);
            } else {
                answer(socket, path);
            }
        });
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const std::string& path) {
    const auto found = routes_.find(path);
    // A path with no route gets 404 and "not here".
    const Route route = found != routes_.end() ? found->second : Route{404, "not here", "text/plain"};
    // Only 200 and 404 get their own reason text, and every other status is sent as "Error".
    const std::string reason = route.status == 200 ? "OK" : route.status == 404 ? "Not Found" : "Error";
    // Content-Length is the full body length even when trickled, so the client keeps waiting for
    // every byte.
    const std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason +
                             "\r\nContent-Type: " + route.contentType +
                             "\r\nContent-Length: " + std::to_string(route.body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    if (route.trickleIntervalMs > 0) {
        socket->write(head.data(), static_cast<qint64>(head.size()));
        trickle(socket, route.body, route.trickleIntervalMs);
        return;
    }
    const std::string response = head + route.body;
    socket->write(response.data(), static_cast<qint64>(response.size()));
    // disconnectFromHost lets the written bytes go out before the connection closes.
    socket->disconnectFromHost();
}

void LoopbackHttpServer::trickle(QTcpSocket* socket, std::string body, int intervalMs) {
    // The timer belongs to the socket: it stops when the client goes.
    auto* timer = new QTimer(socket);
    // The count of bytes sent lives in a shared cell captured by the slot, so it keeps its value
    // from one tick to the next.
    auto sent = std::make_shared<std::size_t>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, body = std::move(body)] {
        // The timer stops once every byte is sent or the client has left the connected state.
        if (*sent == body.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        // One byte per tick, so 400 bytes at 50 ms take 20 s.
        socket->write(body.data() + *sent, 1);
        ++*sent;
        // trickled_ counts the bytes sent across every trickled socket.
        ++trickled_;
    });
    timer->start(intervalMs);
}

}  // namespace orvanta::testing
