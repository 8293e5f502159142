// Running the alert in Qt's modal loop.
#include "ui/qt_modal_alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace orvanta {

AlertResponse QtModalAlert::runModal(const std::string& message, const std::string& confirmTitle,
                                     const std::string& cancelTitle) {
    QMessageBox box;
    box.setObjectName("confirmationAlert");
    box.setText(QString::fromStdString(message));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* confirm = box.addButton(QString::fromStdString(confirmTitle), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QString::fromStdString(cancelTitle), QMessageBox::RejectRole);
    // The first button answers Return, as the first button of an alert does.
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == confirm) return AlertResponse::firstButton;
    if (box.clickedButton() == cancel) return AlertResponse::secondButton;
    return AlertResponse::other;
}

}  // namespace orvanta
