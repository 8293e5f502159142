// The lock-source choice and the signal-to-event rules.
#include "platform/linux/session/session_signal_translator.h"

namespace orvanta {

std::string_view lockSourceName(LockSource source) {
    switch (source) {
        case LockSource::logind: return "logind";
        case LockSource::gnomeScreenSaver: return "org.gnome.ScreenSaver";
        case LockSource::freedesktopScreenSaver: return "org.freedesktop.ScreenSaver";
        case LockSource::none: return "none";
    }
    // Reached only for a value outside the four enumerators, which is then named like none.
    return "none";
}

// The first true argument wins in this order: (false, true, true) gives gnomeScreenSaver, and
// (false, false, false) gives none.
LockSource chooseLockSource(bool sessionHintReadable, bool gnomeScreenSaverOnBus, bool freedesktopScreenSaverOnBus) {
    if (sessionHintReadable) return LockSource::logind;
    if (gnomeScreenSaverOnBus) return LockSource::gnomeScreenSaver;
    if (freedesktopScreenSaverOnBus) return LockSource::freedesktopScreenSaver;
    return LockSource::none;
}

SessionSignalTranslator::SessionSignalTranslator(LockSource source, bool lockedAtStart,
                                                 std::optional<bool> screenSaverActiveAtStart,
                                                 std::optional<int> powerSaveModeAtStart)
    : source_(source),
      locked_(source != LockSource::none && lockedAtStart),
      screenSaverActive_(screenSaverActiveAtStart),
      powerSaveMode_(powerSaveModeAtStart) {}

std::optional<SessionEvent> SessionSignalTranslator::lockedHintChanged(bool locked) {
    // Only the logind source reacts. From locked_ false, true gives screenLocked; a second true
    // gives nothing.
    if (source_ != LockSource::logind || locked == locked_) return std::nullopt;
    locked_ = locked;
    return locked ? SessionEvent::screenLocked : SessionEvent::screenUnlocked;
}

std::optional<SessionEvent> SessionSignalTranslator::screenSaverActiveChanged(bool active) {
    // The stored value changes even when no event follows. When nothing was read at start, the
    // first signal always counts as a change.
    const bool changed = screenSaverActive_ != active;
    screenSaverActive_ = active;
    if (!changed) return std::nullopt;
    switch (source_) {
        case LockSource::logind:
            // With logind as source, only a stop during a lock gives an event; a start gives
            // nothing.
            if (!active && locked_) return SessionEvent::screensaverStopped;
            return std::nullopt;
        case LockSource::gnomeScreenSaver:
        case LockSource::freedesktopScreenSaver:
            // For a screen saver source, Active is the lock itself: Active equal to the last lock
            // seen gives nothing.
            if (active == locked_) return std::nullopt;
            locked_ = active;
            return active ? SessionEvent::screenLocked : SessionEvent::screenUnlocked;
        case LockSource::none:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SessionEvent> SessionSignalTranslator::prepareForSleep(bool starting) {
    // No state is kept, so a repeated PrepareForSleep gives its event again each time.
    return starting ? SessionEvent::willSleep : SessionEvent::didWake;
}

std::optional<SessionEvent> SessionSignalTranslator::powerSaveModeChanged(int mode) {
    // Only a move to 0 counts: 3 then 0 gives screensWoke, 0 then 0 gives nothing, and with
    // nothing read at start, a first 0 also counts. Every other mode is stored silently.
    const bool cameOn = mode == displaysOnPowerSaveMode && powerSaveMode_ != displaysOnPowerSaveMode;
    powerSaveMode_ = mode;
    return cameOn ? std::optional(SessionEvent::screensWoke) : std::nullopt;
}

}  // namespace orvanta
