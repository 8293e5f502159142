// The feed updater's own windows: an offered version with its download, "no
// newer version", a check that failed or was refused, and the question about
// automatic checks.
//
// The updater decides what to show and tells its user-interface delegate
// first; an UpdateAlerts only shows it. QtUpdateAlerts shows message boxes;
// tests record the calls.
//
//   alerts.showUpdateOffer({"1.3", "1.3.0"}, "https://orvanta.org/download", "1.2");
//
// User-interface thread only.
#pragma once

#include <string>

#include "platform/update/update_framework.h"

namespace orvanta {

class UpdateAlerts {
public:
    virtual ~UpdateAlerts() = default;

    // Offers `item`; the user may open `downloadAddress` (http or https) in the browser.
    virtual void showUpdateOffer(const UpdateItem& item, const std::string& downloadAddress,
                                 const std::string& currentDisplayVersion) = 0;
    // The check the user asked for found nothing newer.
    virtual void showUpToDate(const std::string& currentDisplayVersion) = 0;
    // The check the user asked for failed or was refused; `reason` says why.
    virtual void showCheckFailed(const std::string& reason) = 0;
    // Asks whether to check for updates automatically; true for yes. Modal.
    virtual bool askToCheckAutomatically() = 0;
};

}  // namespace orvanta
