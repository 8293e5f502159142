// The Qt sides of the panel's seams: the modal alert answers with the button
// the user pressed (pressed here from inside its modal loop), and cancels on
// Return and Escape (real key events on the open box); the mail composer runs
// xdg-email with the subject, the attachment and the address (a stand-in
// script on PATH records its arguments) and reports a failure, later, when
// xdg-email is missing or exits with an error; the settings commands put the
// current desktop first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "offscreen_application.h"
#include "support/scoped_path.h"
#include "support/temporary_directory.h"
#include "ui/seams/desktop_handoffs.h"
#include "ui/seams/qt_modal_alert.h"

namespace orvanta {
namespace {

using testing::ScopedPath;

// Presses the button titled `title` of the alert once it is open.
void pressWhenOpen(const QString& title) {
    QTimer::singleShot(0, [title] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box == nullptr || !box->isVisible()) continue;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == title) button->click();
            }
        }
    });
}

TEST(PanelHandoffsTest, AlertAnswersTheButtonPressed) {
    testing::ensureOffscreenApplication();
    QtModalAlert alert;
    pressWhenOpen(QString::fromUtf8("모두 지우기"));
    EXPECT_EQ(alert.runModal("지울까요?", "모두 지우기", "취소"), AlertResponse::firstButton);
    pressWhenOpen(QString::fromUtf8("취소"));
    EXPECT_EQ(alert.runModal("지울까요?", "모두 지우기", "취소"), AlertResponse::secondButton);
}

// Presses `keys` (each a key and its modifiers) on the alert once it is open,
// as the user would on the keyboard.
void typeWhenOpen(std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
    QTimer::singleShot(0, [keys] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The keys go where the user's would: to the box's window, made active.
        box->activateWindow();
        if (!QTest::qWaitForWindowActive(box)) {
            box->reject();
            FAIL() << "the alert's window did not become active";
        }
        for (const auto& [key, modifiers] : keys) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QTest::keyClick(target, key, modifiers);
        }
    });
}

// Return must never delete everything: cancelling is the default, and the
// destructive button needs a click, or Tab to it and Space.
TEST(PanelHandoffsTest, ReturnAndEscapeCancelTheAlertAndTheDestructiveButtonNeedsTabAndSpace) {
    testing::ensureOffscreenApplication();
    struct Case {
        const char* keys;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> typed;
        AlertResponse answer;
    };
    const Case cases[] = {
        {"Return", {{Qt::Key_Return, Qt::NoModifier}}, AlertResponse::secondButton},
        {"Enter", {{Qt::Key_Enter, Qt::KeypadModifier}}, AlertResponse::secondButton},
        {"Escape", {{Qt::Key_Escape, Qt::NoModifier}}, AlertResponse::secondButton},
        {"Space", {{Qt::Key_Space, Qt::NoModifier}}, AlertResponse::secondButton},
        {"Tab, Space", {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Space, Qt::NoModifier}}, AlertResponse::firstButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        QtModalAlert alert;
        typeWhenOpen(c.typed);
        EXPECT_EQ(alert.runModal("저장된 비밀번호와 얼굴 데이터를 모두 지울까요?", "모두 지우기", "취소"), c.answer);
    }
}

// Runs Qt's loop until `done` or a few seconds have passed: the processes
// below are real, and their end is an event of the loop, not a timer under test.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// A stand-in xdg-email in `folder` that notes its process id in `folder`/pid,
// then runs `body`.
void writeMailer(const std::filesystem::path& folder, const std::string& body) {
    const std::filesystem::path script = folder / "xdg-email";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho $$ > \"${0%/*}/pid\"\n" << body;
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

// Waits until the stand-in of `folder` has ended and its end was handled: the
// composer's process object is gone then, as it is once a real mail program
// took over.
bool waitForMailerEnd(const std::filesystem::path& folder) {
    std::string pid;
    if (!waitFor([&] { return std::filesystem::exists(folder / "pid") && (std::ifstream(folder / "pid") >> pid); })) {
        return false;
    }
    // Reaped by the loop, which then handles the end and deletes the process object.
    const bool ended = waitFor([&] { return !std::filesystem::exists("/proc/" + pid); });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}

// The first lines of a stand-in that holds until the test creates `go` in its
// folder. When nobody does within 30 s (the call that started it waits for its
// end, so the test cannot go on), it notes `gave-up` and goes on.
const std::string holdUntilGo =
    "i=0\n"
    "until [ -e \"${0%/*}/go\" ]; do\n"
    "  i=$((i + 1)); [ \"$i\" -le 600 ] || { touch \"${0%/*}/gave-up\"; break; }; sleep 0.05\n"
    "done\n";

// xdg-email reports a mail it could not hand over in its exit status (3: no
// mail program; 4: the mail program failed); a crash counts the same. Each
// stand-in runs on only once the call has returned, so a call that waited for
// its end would find it still holding.
TEST(PanelHandoffsTest, AFailingXdgEmailIsReportedAfterItEndsWithoutBlocking) {
    testing::ensureOffscreenApplication();
    struct Case {
        const char* mailer;
        const char* body;
        bool fails;
    };
    const Case cases[] = {
        {"no mail program", "exit 3\n", true},
        {"the mail program failed", "exit 4\n", true},
        {"killed", "kill -9 $$\n", true},
        {"handed over", "touch \"$(dirname \"$0\")/ran\"; exit 0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mailer);
        testing::TemporaryDirectory folder;
        writeMailer(folder.path(), holdUntilGo + c.body);
        ScopedPath path(folder.path().string() + ":" + std::getenv("PATH"));

        XdgEmailComposer mail;
        int failures = 0;
        mail.compose({"support@orvanta.org"}, "s", "/logs/orvanta.log", [&] { ++failures; });
        ASSERT_FALSE(std::filesystem::exists(folder.path() / "gave-up")) << "the call waited for xdg-email";
        EXPECT_EQ(failures, 0) << "never inside the call";
        std::ofstream(folder.path() / "go") << "go\n";  // the stand-in goes on
        if (c.fails) {
            EXPECT_TRUE(waitFor([&] { return failures > 0; }));
        } else {
            EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(folder.path() / "ran"); }));
        }
        EXPECT_TRUE(waitForMailerEnd(folder.path()));
        EXPECT_EQ(failures, c.fails ? 1 : 0);
    }
}

TEST(PanelHandoffsTest, MailGoesThroughXdgEmailWhenItIsThere) {
    testing::ensureOffscreenApplication();
    testing::TemporaryDirectory folder;
    const std::filesystem::path record = folder.path() / "arguments.txt";
    writeMailer(folder.path(), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + ".part'\n" +
                                   "/bin/mv '" + record.string() + ".part' '" + record.string() + "'\n");
    ScopedPath path(folder.path().string());

    XdgEmailComposer mail;
    int failures = 0;
    mail.compose({"support@orvanta.org"}, "오르반 문제 신고 — host", "/logs/orvanta.log", [&] { ++failures; });
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(record); }));
    std::ifstream in(record);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "--utf8\n--subject\n오르반 문제 신고 — host\n--attach\n/logs/orvanta.log\nsupport@orvanta.org\n");
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(waitForMailerEnd(folder.path()));

    ScopedPath empty(folder.path().string() + "/nothing-here");
    mail.compose({"support@orvanta.org"}, "s", "/logs/orvanta.log", [&] { ++failures; });
    EXPECT_EQ(failures, 0) << "a missing xdg-email is reported on a later turn";
    EXPECT_TRUE(waitFor([&] { return failures == 1; }));
}

TEST(PanelHandoffsTest, SettingsCommandsPutTheCurrentDesktopFirst) {
    using Command = DesktopSettingsPaneOpener::Command;
    EXPECT_EQ(DesktopSettingsPaneOpener::candidates("GNOME").front(), (Command{"gnome-control-center", "privacy"}));
    EXPECT_EQ(DesktopSettingsPaneOpener::candidates("KDE").front(), (Command{"systemsettings", "kcm_screenlocker"}));
    EXPECT_EQ(DesktopSettingsPaneOpener::candidates("XFCE").front(), (Command{"xfce4-screensaver-preferences"}));
    EXPECT_EQ(DesktopSettingsPaneOpener::candidates("").size(), 3u);
}

}  // namespace
}  // namespace orvanta
