// QtUpdateAlerts on Qt's offscreen platform: each box rendered into
// renders/ of the build folder for a person to look at, the download button
// opening the offered address, one box at a time, and the feed's texts shown
// as written, markup and all.
#include "platform/linux/update/qt_update_alerts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Receives the addresses the alerts ask the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Registers this object for both web schemes, so an address the alerts ask the desktop to open
    // ends up in `open` and no browser starts; Qt looks the slot up by the name given here.
    OpenedUrls() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    // Unregisters both schemes so that no later test's openUrl reaches this object after it has
    // been destroyed.
    ~OpenedUrls() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    std::vector<std::string> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

// Matches the button's visible text exactly and returns nullptr when none matches, which is why
// the tests assert on the result before they click.
QAbstractButton* buttonLabelled(QMessageBox& box, const char* label) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == QString::fromUtf8(label)) return button;
    }
    return nullptr;
}

// Writes the box as it is drawn now to renders/<name>.png; returns the file.
QString render(QMessageBox& box, const char* name) {
    // mkpath also succeeds when the folder already exists, so every render can call it.
    QDir().mkpath(ORVANTA_RENDER_DIR);
    const QString file = QString(ORVANTA_RENDER_DIR) + "/" + name + ".png";
    // Sizes the box to its current texts before grabbing, so the picture shows the box at the size
    // its contents ask for.
    box.adjustSize();
    const QPixmap picture = box.grab();
    // These checks use EXPECT and not ASSERT, so a failed render is reported and the test goes on
    // with its other checks.
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
    return file;
}

TEST(QtUpdateAlertsTest, TheOfferOpensTheDownloadInTheBrowser) {
    OpenedUrls opened;
    QtUpdateAlerts alerts;
    alerts.showUpdateOffer({"1.3", "1.3.0"}, "https://orvanta.org/orvanta-1.3.0.tar.gz", "1.2");
    // showUpdateOffer has returned, so the box is looked at while it is still open and visible.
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
    // The QPointer goes null once the box is deleted, so the test can see that the box is gone
    // without touching freed memory.
    QPointer<QMessageBox> watched = box;
    // click() runs the button's handling at once, so the address is already recorded when the next
    // line checks it.
    download->click();
    EXPECT_EQ(opened.urls, std::vector<std::string>{"https://orvanta.org/orvanta-1.3.0.tar.gz"});
    // The box's deletion is deferred. Sending the posted DeferredDelete events carries it out
    // here, after which the watched pointer must read null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the box closes and goes";
}

TEST(QtUpdateAlertsTest, LaterClosesWithoutOpeningAnything) {
    OpenedUrls opened;
    QtUpdateAlerts alerts;
    alerts.showUpdateOffer({"1.3", "1.3.0"}, "https://orvanta.org/download", "1.2");
    // The later button closes the box without opening anything, and the box is deleted once the
    // deferred deletes below run.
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

    // Keeps a guarded pointer to the up-to-date box so the test can check that showing a second
    // alert removes it.
    QPointer<QMessageBox> first = alerts.openAlert();
    // A second show call while a box is open replaces that box, and the open box is then deleted
    // at the next deferred delete.
    alerts.showCheckFailed("잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "a new box takes the place of the open one";
    ASSERT_NE(alerts.openAlert(), nullptr);
    EXPECT_EQ(alerts.openAlert()->text().toStdString(), "업데이트를 확인하지 못했어요.");
    EXPECT_EQ(alerts.openAlert()->informativeText().toStdString(), "잠금 해제가 진행 중이라 업데이트 확인을 미룹니다.");
    render(*alerts.openAlert(), "update_check_failed");
}

// Receives the file addresses a box would open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Only the file scheme is caught here, because the markup in the feed texts below points at
    // local files.
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<std::string> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

// The label of `box` that shows `text`, or nullptr.
QLabel* labelShowing(QMessageBox& box, const QString& text) {
    // Matches by containment and not by equality, since the failure's reason is shown with a
    // prefix and some labels hold more than the feed text.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().contains(text)) return label;
    }
    return nullptr;
}

// A feed is not ours: markup in its version texts or in a failure's reason is
// shown as the characters it is made of, and a link in it is not a link.
TEST(QtUpdateAlertsTest, TheFeedsTextsAreShownAsPlainText) {
    OpenedFiles opened;
    // Two feed texts with markup: a link to a local file, and bold text with an image. A label
    // that took either one as rich text would render the tags, and in the first case it would
    // offer a link.
    const QString link = QStringLiteral("<a href=\"file:///etc/passwd\">1.3</a>");
    const QString bold = QStringLiteral("<b>9.9</b><img src=\"file:///tmp/x.png\">");
    QtUpdateAlerts alerts;
    struct Shown {
        const char* name;
        std::function<void()> show;
        QString feedText;
    };
    // The cases go through different entry points. The first puts markup into both the display
    // version and the version. The second puts markup only into the version. The third puts it
    // into a failure's reason.
    const Shown shown[] = {
        {"update_offer_markup",
         [&] { alerts.showUpdateOffer({link.toStdString(), bold.toStdString()}, "https://orvanta.org/d", "1.2"); },
         link},
        {"update_offer_markup_version",
         [&] { alerts.showUpdateOffer({"1.3", bold.toStdString()}, "https://orvanta.org/d", "1.2"); }, bold},
        {"update_check_failed_markup", [&] { alerts.showCheckFailed("feed says " + link.toStdString()); }, link},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        s.show();
        QMessageBox* box = alerts.openAlert();
        ASSERT_NE(box, nullptr);
        QLabel* label = labelShowing(*box, s.feedText);
        ASSERT_NE(label, nullptr) << "the feed's text is shown as written, tags included";
        // text() returns the source characters whatever the format, so only the format shows
        // whether the tags would be rendered.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        // Every label must show plain text. A label left on AutoText passes only if Qt would not
        // take its text for rich text, so no label can turn the feed's markup into formatting.
        for (QLabel* other : box->findChildren<QLabel*>()) {
            EXPECT_NE(other->textFormat(), Qt::RichText) << other->text().toStdString();
            if (other->textFormat() == Qt::AutoText) {
                EXPECT_FALSE(Qt::mightBeRichText(other->text()));
            }
        }
        render(*box, s.name);
        // Clicks all over the text's first lines open nothing: there is no link to follow.
        const int lineHeight = label->fontMetrics().lineSpacing();
        // Clicks at the vertical middle of each of the first three lines at most, every third
        // pixel across. For example, with 15-pixel lines and a 40-pixel label, the rows are at y
        // 7, 22 and 37.
        for (int y = lineHeight / 2; y < std::min(label->height(), 3 * lineHeight); y += lineHeight) {
            for (int x = 1; x < label->width(); x += 3) QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, y));
        }
        // Delivers anything the clicks posted, so an attempt to open a link would reach the
        // handler before the check after the loop.
        QApplication::processEvents();
    }
    EXPECT_TRUE(opened.urls.empty());
}

TEST(QtUpdateAlertsTest, TheAutomaticCheckQuestionReturnsTheUsersAnswer) {
    // Runs once for each answer, with a new alerts object each time.
    for (const char* label : {"자동으로 확인", "확인하지 않음"}) {
        QtUpdateAlerts alerts;
        // askToCheckAutomatically does not return until the box is answered. The answer is
        // therefore clicked from a zero-delay timer, which fires inside that wait while the box is
        // the active modal widget.
        QTimer::singleShot(0, [label] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (std::string(label) == "자동으로 확인") render(*box, "update_ask_automatic");
            buttonLabelled(*box, label)->click();
        });
        // The call must return true only when the first label was clicked.
        EXPECT_EQ(alerts.askToCheckAutomatically(), std::string(label) == "자동으로 확인") << label;
    }
}

}  // namespace
}  // namespace orvanta

#include "qt_update_alerts_test.moc"
