// The modal alert as a Qt message box: the message, a destructive first
// button, a second button that cancels.
//
//   QtModalAlert alert;
//   if (alert.runModal("모든 데이터를 지울까요?", "모두 지우기", "취소") == AlertResponse::firstButton) ...
//
// User-interface thread only, once a QApplication exists; runs a nested
// event loop while it waits.
#pragma once

#include <string>

#include "platform/ui/modal_alert.h"

namespace orvanta {

class QtModalAlert final : public ModalAlert {
public:
    AlertResponse runModal(const std::string& message, const std::string& confirmTitle,
                           const std::string& cancelTitle) override;
};

}  // namespace orvanta
