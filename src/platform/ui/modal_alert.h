// A question the user must answer before anything else: a modal alert.
//
// The panel asks before it destroys something (all stored data, the enrolled
// face): a message, a first button that does it, marked as destructive, and a
// second button that cancels, which is also what Return and Escape answer.
// The call returns only once the user answered.
//
//   if (alert.runModal("저장된 … 지울까요?", "모두 지우기", "취소") == AlertResponse::firstButton)
//       deleteAllData();
//
// User-interface thread only; it runs a nested event loop while it waits.
#pragma once

#include <string>

namespace orvanta {

// Which button ended the alert; closing it any other way counts as neither.
enum class AlertResponse { firstButton = 1000, secondButton = 1001, other = 0 };

class ModalAlert {
public:
    virtual ~ModalAlert() = default;

    // Shows `message` (no informative text) with the destructive `confirmTitle`
    // first and `cancelTitle` second, and waits for the answer.
    virtual AlertResponse runModal(const std::string& message, const std::string& confirmTitle,
                                   const std::string& cancelTitle) = 0;
};

}  // namespace orvanta
