// QtUpdateAlerts: the updater's message boxes.
#include "platform/linux/update/qt_update_alerts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QUrl>

namespace orvanta {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Versions and reasons come from the feed, which is not ours: every text of
// the box is shown as plain text, so that markup in it (a link, an image) is
// shown as the characters it is made of, never followed or loaded.
void showPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // The informative text has a label of its own, which would guess rich text
    // and open links.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

QMessageBox* makeBox(QMessageBox::Icon icon, const QString& text, const QString& detail) {
    auto* box = new QMessageBox(icon, QString::fromUtf8(QtUpdateAlerts::title), text, QMessageBox::NoButton);
    box->setInformativeText(detail);
    showPlainText(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}

}  // namespace

QtUpdateAlerts::~QtUpdateAlerts() {
    if (open_) open_->close();
}

void QtUpdateAlerts::present(QMessageBox* box) {
    if (open_) open_->close();
    open_ = box;
    box->show();
    box->raise();
    box->activateWindow();
}

void QtUpdateAlerts::showUpdateOffer(const UpdateItem& item, const std::string& downloadAddress,
                                     const std::string& currentDisplayVersion) {
    QMessageBox* box = makeBox(
        QMessageBox::Information,
        QStringLiteral("새 버전이 나왔어요: 오르반 %1 (%2)").arg(qt(item.displayVersion), qt(item.version)),
        QStringLiteral("지금 쓰는 버전은 %1입니다. 내려받기를 누르면 브라우저에서 새 버전을 받을 수 있어요.")
            .arg(qt(currentDisplayVersion)));
    QPushButton* download = box->addButton(QStringLiteral("내려받기"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("나중에"), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    const QUrl address(qt(downloadAddress));
    QObject::connect(download, &QPushButton::clicked, box, [address] { QDesktopServices::openUrl(address); });
    present(box);
}

void QtUpdateAlerts::showUpToDate(const std::string& currentDisplayVersion) {
    QMessageBox* box = makeBox(QMessageBox::Information, QStringLiteral("최신 버전을 쓰고 있어요."),
                               QStringLiteral("지금 버전: 오르반 %1").arg(qt(currentDisplayVersion)));
    box->addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    present(box);
}

void QtUpdateAlerts::showCheckFailed(const std::string& reason) {
    QMessageBox* box =
        makeBox(QMessageBox::Warning, QStringLiteral("업데이트를 확인하지 못했어요."), qt(reason));
    box->addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    present(box);
}

bool QtUpdateAlerts::askToCheckAutomatically() {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(title), QStringLiteral("업데이트를 자동으로 확인할까요?"),
                    QMessageBox::NoButton);
    showPlainText(box);
    QPushButton* yes = box.addButton(QStringLiteral("자동으로 확인"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("확인하지 않음"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace orvanta
