// QtUpdateAlerts on Qt's offscreen platform: each box rendered into
// renders/ of the build folder for a person to look at, the download button
// opening the offered address, and one box at a time.
#include "platform/linux/update/qt_update_alerts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Receives the addresses the alerts ask the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    ~OpenedUrls() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    std::vector<std::string> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

QAbstractButton* buttonLabelled(QMessageBox& box, const char* label) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == QString::fromUtf8(label)) return button;
    }
    return nullptr;
}

// Writes the box as it is drawn now to renders/<name>.png; returns the file.
QString render(QMessageBox& box, const char* name) {
    QDir().mkpath(ORVANTA_RENDER_DIR);
    const QString file = QString(ORVANTA_RENDER_DIR) + "/" + name + ".png";
    box.adjustSize();
    const QPixmap picture = box.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
    return file;
}

TEST(QtUpdateAlertsTest, TheOfferOpensTheDownloadInTheBrowser) {
    OpenedUrls opened;
    QtUpdateAlerts alerts;
    alerts.showUpdateOffer({"1.3", "1.3.0"}, "https://orvanta.org/orvanta-1.3.0.tar.gz", "1.2");
    QMessageBox* box = alerts.openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle().toStdString(), "오르반 업데이트");
    EXPECT_EQ(box->text().toStdString(), "새 버전이 나왔어요: 오르반 1.3 (1.3.0)");
    EXPECT_NE(box->informativeText().indexOf("1.2"), -1);
    render(*box, "update_offer");

    QAbstractButton* later = buttonLabelled(*box, "나중에");
    QAbstractButton* download = buttonLabelled(*box, "내려받기");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(download, nullptr);
    QPointer<QMessageBox> watched = box;
    download->click();
    EXPECT_EQ(opened.urls, std::vector<std::string>{"https://orvanta.org/orvanta-1.3.0.tar.gz"});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the box closes and goes";
}

TEST(QtUpdateAlertsTest, LaterClosesWithoutOpeningAnything) {
    OpenedUrls opened;
    QtUpdateAlerts alerts;
    alerts.showUpdateOffer({"1.3", "1.3.0"}, "https://orvanta.org/download", "1.2");
    buttonLabelled(*alerts.openAlert(), "나중에")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(alerts.openAlert(), nullptr);
    EXPECT_TRUE(opened.urls.empty());
}

TEST(QtUpdateAlertsTest, UpToDateAndFailureRenderTheirTexts) {
    QtUpdateAlerts alerts;
    alerts.showUpToDate("1.2");
    ASSERT_NE(alerts.openAlert(), nullptr);
    EXPECT_EQ(alerts.openAlert()->text().toStdString(), "최신 버전을 쓰고 있어요.");
    EXPECT_EQ(alerts.openAlert()->informativeText().toStdString(), "지금 버전: 오르반 1.2");
    render(*alerts.openAlert(), "update_up_to_date");

    QPointer<QMessageBox> first = alerts.openAlert();
    alerts.showCheckFailed("잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "a new box takes the place of the open one";
    ASSERT_NE(alerts.openAlert(), nullptr);
    EXPECT_EQ(alerts.openAlert()->text().toStdString(), "업데이트를 확인하지 못했어요.");
    EXPECT_EQ(alerts.openAlert()->informativeText().toStdString(), "잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.");
    render(*alerts.openAlert(), "update_check_failed");
}

TEST(QtUpdateAlertsTest, TheAutomaticCheckQuestionReturnsTheUsersAnswer) {
    for (const char* label : {"자동으로 확인", "확인하지 않음"}) {
        QtUpdateAlerts alerts;
        QTimer::singleShot(0, [label] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (std::string(label) == "자동으로 확인") render(*box, "update_ask_automatic");
            buttonLabelled(*box, label)->click();
        });
        EXPECT_EQ(alerts.askToCheckAutomatically(), std::string(label) == "자동으로 확인") << label;
    }
}

}  // namespace
}  // namespace orvanta

#include "qt_update_alerts_test.moc"
