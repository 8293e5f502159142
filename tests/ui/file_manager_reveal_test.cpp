// The file manager hand-off against a real session bus (run_with_session_buses.sh)
// with python3-dbusmock playing org.freedesktop.FileManager1: the call's
// percent-encoded file:// URI and its startup id, and the folder opened
// instead with xdg-open (a stand-in on PATH that records what it is given)
// when no file manager is on the bus or the one there refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QStringList>

#include "dbus_mock.h"
#include "offscreen_application.h"
#include "support/scoped_path.h"
#include "support/temporary_directory.h"
#include "ui/seams/desktop_handoffs.h"

namespace orvanta {
namespace {

using testing::DBusMock;
using testing::ScopedPath;

const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// The folder and file names hold a space and Hangul, which the URI carries percent-encoded.
constexpr const char* folderName = "오르반 로그";
constexpr const char* encodedFolderName = "%EC%98%A4%EB%A5%B4%EB%B0%98%20%EB%A1%9C%EA%B7%B8";

// The calls a mock has logged, as (method, arguments).
struct LoggedCall {
    QString method;
    QVariantList arguments;
};

std::vector<LoggedCall> loggedCalls(DBusMock& mock) {
    const QDBusMessage reply = mock.call(fileManagerPath, DBusMock::mockInterface, "GetCalls");
    std::vector<LoggedCall> calls;
    if (reply.arguments().isEmpty()) return calls;
    const QDBusArgument all = reply.arguments().first().value<QDBusArgument>();
    all.beginArray();
    while (!all.atEnd()) {
        all.beginStructure();
        quint64 time = 0;
        LoggedCall call;
        all >> time >> call.method;
        all.beginArray();
        while (!all.atEnd()) {
            QDBusVariant value;
            all >> value;
            call.arguments << value.variant();
        }
        all.endArray();
        all.endStructure();
        calls.push_back(call);
    }
    all.endArray();
    return calls;
}

class FileManagerRevealTest : public ::testing::Test {
protected:
    FileManagerRevealTest() {
        testing::ensureOffscreenApplication();
        std::filesystem::create_directories(folder());
        std::ofstream(logFile()) << "a line\n";
        // A stand-in xdg-open that writes down its arguments, for the folder fallback.
        const std::filesystem::path script = bin() / "xdg-open";
        std::filesystem::create_directories(bin());
        {
            std::ofstream out(script);
            out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << opened().string() << ".part'\n"
                << "/bin/mv '" << opened().string() << ".part' '" << opened().string() << "'\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        path_.emplace(bin().string() + ":/usr/bin:/bin");
    }

    std::filesystem::path bin() const { return temporary_.path() / "bin"; }
    std::filesystem::path folder() const { return temporary_.path() / folderName; }
    std::filesystem::path logFile() const { return folder() / "orvanta.log"; }
    std::filesystem::path opened() const { return temporary_.path() / "xdg-open.txt"; }
    std::string folderUri() const { return "file://" + temporary_.path().string() + "/" + encodedFolderName; }

    // A FileManager1 on the session bus whose ShowItems runs `code` (python).
    std::unique_ptr<DBusMock> startFileManager(const QString& code) {
        auto mock = std::make_unique<DBusMock>(DBusMock::Bus::session,
                                               QStringList{fileManagerName, fileManagerPath, fileManagerName},
                                               fileManagerName);
        mock->call(fileManagerPath, DBusMock::mockInterface, "AddMethod",
                   {fileManagerName, "ShowItems", "ass", "", code});
        return mock;
    }

    // Runs Qt's loop until `done` holds or `milliseconds` pass (the bus and a
    // started process answer in real time).
    static bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
        const QDeadlineTimer deadline(milliseconds);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // What the stand-in xdg-open was given, or nothing when it was not run.
    std::optional<std::string> openedArguments() const {
        std::ifstream in(opened());
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testing::TemporaryDirectory temporary_;
    std::optional<ScopedPath> path_;
};

TEST_F(FileManagerRevealTest, FileManagerIsAskedToShowTheFileByItsEncodedUri) {
    const std::unique_ptr<DBusMock> fileManager = startFileManager("");
    FileManagerReveal().reveal(logFile());
    std::vector<LoggedCall> calls;
    ASSERT_TRUE(waitFor([&] {
        calls = loggedCalls(*fileManager);
        return !calls.empty();
    }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, QStringLiteral("ShowItems"));
    ASSERT_EQ(calls[0].arguments.size(), 2);
    const QStringList uris = calls[0].arguments[0].toStringList();
    ASSERT_EQ(uris.size(), 1);
    EXPECT_EQ(uris[0].toStdString(), folderUri() + "/orvanta.log");
    // The startup id: a string, empty as no startup notification is under way.
    EXPECT_EQ(calls[0].arguments[1].metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(calls[0].arguments[1].toString(), QString());

    // The file manager answered (its reply came before GetCalls' on the same
    // bus), so the folder is not opened besides: a started fallback would
    // have written its record well within this time.
    EXPECT_FALSE(waitFor([&] { return openedArguments().has_value(); }, 1000));
}

TEST_F(FileManagerRevealTest, FolderOpensWhenNoFileManagerTakesTheCall) {
    struct Case {
        const char* name;
        std::optional<QString> fileManager;  // ShowItems' code; nothing: no file manager on the bus
    };
    const Case cases[] = {
        {"no file manager on the bus", std::nullopt},
        {"the file manager refuses",
         QStringLiteral("raise dbus.exceptions.DBusException('cannot show', name='org.freedesktop.DBus.Error.Failed')")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove(opened());
        std::unique_ptr<DBusMock> fileManager;
        if (test.fileManager) fileManager = startFileManager(*test.fileManager);
        FileManagerReveal().reveal(logFile());
        ASSERT_TRUE(waitFor([&] { return openedArguments().has_value(); }));
        EXPECT_EQ(openedArguments(), folder().string() + "\n");
        if (fileManager) {
            EXPECT_EQ(loggedCalls(*fileManager).size(), 1u);
        }
    }
}

}  // namespace
}  // namespace orvanta
