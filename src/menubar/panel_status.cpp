// Deciding the panel's status and its title, symbol and colour.
#include "menubar/panel_status.h"

namespace orvanta {

// Scanning is tested before the set-up checks, so a running scan shows even when the password,
// enrollment or keyboard permission is missing.
PanelStatus panelStatus(const PanelStatusInputs& in, Date now) {
    if (in.isScanning) return PanelStatus::scanning;
    // Any one of the three missing gives setupNeeded, even when isEnabled is false, so "off" shows
    // only once set-up is complete.
    if (!in.hasPassword || !in.hasEnrollmentForCurrentModel || !in.isAccessibilityTrusted) {
        return PanelStatus::setupNeeded;
    }
    if (!in.isEnabled) return PanelStatus::off;
    // A closed session outranks a rejected stored password, so touchIDNeeded hides failed until
    // the session is unlocked.
    if (!in.isUnlocked) return PanelStatus::touchIDNeeded;
    // Not a passing failure: nothing is typed until the password is saved again.
    if (in.storedPasswordRejected) return PanelStatus::failed;
    // With no attempt time, lastAttemptSucceeded is ignored.
    if (!in.lastAttemptAt) return PanelStatus::ready;
    // A date in the future (the clock was set back) gives a negative age: recent.
    const double elapsed = now.secondsSince(*in.lastAttemptAt);
    // The test is strict: an attempt 19.9 s old still shows its outcome, while one exactly 20 s
    // old is ready again.
    if (elapsed < recentAttemptSeconds) {
        // An attempt with no recorded outcome counts as failed.
        return in.lastAttemptSucceeded.value_or(false) ? PanelStatus::opened : PanelStatus::failed;
    }
    return PanelStatus::ready;
}

std::string_view title(PanelStatus status) {
    switch (status) {
    case PanelStatus::off: return "꺼짐";
    case PanelStatus::setupNeeded: return "설정 필요";
    case PanelStatus::touchIDNeeded: return "인증 필요";
    case PanelStatus::ready: return "준비됨";
    case PanelStatus::scanning: return "확인 중";
    case PanelStatus::opened: return "열렸어요";
    case PanelStatus::failed: return "못 열었어요";
    }
    // Only a value outside the seven enumerators gets here, and it gets an empty title.
    return {};
}

std::string_view symbolName(PanelStatus status) {
    switch (status) {
    case PanelStatus::off: return "lock.fill";
    case PanelStatus::setupNeeded: return "wrench.and.screwdriver";
    case PanelStatus::touchIDNeeded: return "touchid";
    case PanelStatus::ready: return "face.smiling";
    case PanelStatus::scanning: return "faceid";
    case PanelStatus::opened: return "lock.open.fill";
    case PanelStatus::failed: return "exclamationmark";
    }
    // As with title, a value outside the enumerators gets an empty symbol name.
    return {};
}

PanelTint tint(PanelStatus status) {
    switch (status) {
    case PanelStatus::off:
    case PanelStatus::setupNeeded: return PanelTint::darkGray;
    case PanelStatus::touchIDNeeded:
    case PanelStatus::failed: return PanelTint::orange;
    case PanelStatus::ready:
    case PanelStatus::opened: return PanelTint::green;
    case PanelStatus::scanning: return PanelTint::accent;
    }
    // A value outside the enumerators is drawn like off and setupNeeded.
    return PanelTint::darkGray;
}

}  // namespace orvanta
