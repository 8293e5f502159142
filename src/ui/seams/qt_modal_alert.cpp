// Running the alert in Qt's modal loop.
#include "ui/seams/qt_modal_alert.h"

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
    // Cancelling is the default: Return and Escape both cancel, and the
    // destructive button takes a click, or Tab to it and Space. A stray Return
    // must not delete anything.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    cancel->setFocus();
    box.exec();
    if (box.clickedButton() == confirm) return AlertResponse::firstButton;
    if (box.clickedButton() == cancel) return AlertResponse::secondButton;
    return AlertResponse::other;
}

}  // namespace orvanta
