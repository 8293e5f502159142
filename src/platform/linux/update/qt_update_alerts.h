// UpdateAlerts as Qt message boxes titled "오르반 업데이트".
//
// An offer, "up to date" and a failure each show one non-modal box; a new one
// closes the one before, so repeated checks never pile windows up. The
// offer's "내려받기" button opens the download address in the browser
// (QDesktopServices); "나중에" closes it. The automatic-check question is a
// modal box. Every text is shown as plain text: versions and reasons come
// from the feed, and markup in them is shown as written.
//
//   QtUpdateAlerts alerts;
//   FeedUpdateFramework framework(settings, policy, presentation, alerts);
//
// Needs a QApplication; user-interface thread only.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <string>

#include "platform/linux/update/update_alerts.h"

namespace orvanta {

class QtUpdateAlerts final : public UpdateAlerts {
public:
    static constexpr const char* title = "오르반 업데이트";

    QtUpdateAlerts() = default;
    ~QtUpdateAlerts() override;
    QtUpdateAlerts(const QtUpdateAlerts&) = delete;
    QtUpdateAlerts& operator=(const QtUpdateAlerts&) = delete;

    void showUpdateOffer(const UpdateItem& item, const std::string& downloadAddress,
                         const std::string& currentDisplayVersion) override;
    void showUpToDate(const std::string& currentDisplayVersion) override;
    void showCheckFailed(const std::string& reason) override;
    bool askToCheckAutomatically() override;

    // The box shown last, while it is open.
    QMessageBox* openAlert() const { return open_.data(); }

private:
    // Closes the open box and shows `box` in its place.
    void present(QMessageBox* box);

    QPointer<QMessageBox> open_;
};

}  // namespace orvanta
