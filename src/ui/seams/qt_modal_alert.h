// The modal alert on Qt: a message box with a destructive first button.
// The cancel button is the default: Return and Escape cancel, and the
// destructive button needs a click, or Tab and Space.
//
//   QtModalAlert alert;
//   if (alert.runModal("모두 지울까요?", "모두 지우기", "취소") == AlertResponse::firstButton) ...
#pragma once

#include "platform/ui/modal_alert.h"

namespace orvanta {

class QtModalAlert final : public ModalAlert {
public:
    AlertResponse runModal(const std::string& message, const std::string& confirmTitle,
                           const std::string& cancelTitle) override;
};

}  // namespace orvanta
