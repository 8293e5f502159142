// The panel's one-word summary of the whole system, and what it shows for it.
//
// The menu panel computes a PanelStatus every time it is drawn, from the
// unlock coordinator's and the session's observable state and the current
// time. The status gives the panel's big title, the symbol in its header and
// the symbol's colour. It is never stored.
//
//   PanelStatusInputs in{.isEnabled = true, .hasEnrollmentForCurrentModel = true,
//                        .hasPassword = true, .isAccessibilityTrusted = true, .isUnlocked = true};
//   PanelStatus status = panelStatus(in, mainExecutor().wallNow());   // PanelStatus::ready
//   title(status);                                                    // "준비됨"
//
// The first matching test wins: scanning; then a missing password, enrollment
// or keyboard permission (set-up needed); then switched off; then a closed
// session; then a stored password that did not open the screen (failed, for
// as long as typing is held, however old the attempt); then the last attempt,
// while it is less than 20 seconds old.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/clock.h"

namespace orvanta {

// The codes 0 to 6 follow the declared order.
enum class PanelStatus { off, setupNeeded, touchIDNeeded, ready, scanning, opened, failed };

// The colours a status is drawn in; the view decides their exact shade.
enum class PanelTint { darkGray, orange, green, accent };

// What the status is decided from, read from the coordinator and the session.
struct PanelStatusInputs {
    bool isScanning = false;
    bool isEnabled = false;
    std::optional<Date> lastAttemptAt;
    std::optional<bool> lastAttemptSucceeded;
    bool hasEnrollmentForCurrentModel = false;
    bool hasPassword = false;
    bool isAccessibilityTrusted = false;
    bool isUnlocked = false;
    // Typing is held: the stored password did not open the screen.
    bool storedPasswordRejected = false;
};

// How long a last attempt shows as opened or failed, in seconds.
inline constexpr double recentAttemptSeconds = 20.0;

PanelStatus panelStatus(const PanelStatusInputs& inputs, Date now);

// The title shown verbatim ("꺼짐", "설정 필요", …).
std::string_view title(PanelStatus status);
// The name of the status's symbol ("lock.fill", "faceid", …).
std::string_view symbolName(PanelStatus status);
PanelTint tint(PanelStatus status);

}  // namespace orvanta
