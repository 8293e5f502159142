// The Qt sides of the panel's seams: the modal alert answers with the button
// the user pressed (pressed here from inside its modal loop), the mail
// composer runs xdg-email with the subject, the attachment and the address
// (a stand-in script on PATH records its arguments), and answers false where
// no xdg-email is found; the settings commands put the current desktop first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "offscreen_application.h"
#include "support/scoped_path.h"
#include "support/temporary_directory.h"
#include "ui/desktop_handoffs.h"
#include "ui/qt_modal_alert.h"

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

TEST(PanelHandoffsTest, MailGoesThroughXdgEmailWhenItIsThere) {
    testing::ensureOffscreenApplication();
    testing::TemporaryDirectory folder;
    const std::filesystem::path record = folder.path() / "arguments.txt";
    const std::filesystem::path script = folder.path() / "xdg-email";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".part'\n"
            << "/bin/mv '" << record.string() << ".part' '" << record.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ScopedPath path(folder.path().string());

    XdgEmailComposer mail;
    ASSERT_TRUE(mail.compose({"support@orvanta.org"}, "오르반 문제 신고 — host", "/logs/orvanta.log"));
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a detached process, not a timer under test
    }
    std::ifstream in(record);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "--utf8\n--subject\n오르반 문제 신고 — host\n--attach\n/logs/orvanta.log\nsupport@orvanta.org\n");

    ScopedPath empty(folder.path().string() + "/nothing-here");
    EXPECT_FALSE(mail.compose({"support@orvanta.org"}, "s", "/logs/orvanta.log"));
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
