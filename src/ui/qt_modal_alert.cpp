// QtModalAlert: a QMessageBox with a destructive and a cancelling button.
#include "ui/qt_modal_alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "runtime/thread_checks.h"

namespace orvanta {

AlertResponse QtModalAlert::runModal(const std::string& message, const std::string& confirmTitle,
                                     const std::string& cancelTitle) {
    ORVANTA_ASSERT_MAIN_THREAD();
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("오르반"));
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString(message));
    QPushButton* confirm = box.addButton(QString::fromStdString(confirmTitle), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QString::fromStdString(cancelTitle), QMessageBox::RejectRole);
    // Return does not destroy anything by accident.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == confirm) return AlertResponse::firstButton;
    if (clicked == cancel) return AlertResponse::secondButton;
    return AlertResponse::other;
}

}  // namespace orvanta
