// Which D-Bus signal of the desktop becomes which session event, and where the
// lock comes from; the part of the D-Bus session backend that needs no bus.
//
// Lock source. A lock must reach Orvanta as one screenLocked, never as two
// from two services that both saw it, so one source is chosen when the
// backend starts and kept:
//
//   logind      the session's LockedHint, when Orvanta's login session is
//               found and the hint can be read. The desktop's own locker sets
//               it (GNOME Shell, KDE's kscreenlocker, light-locker) and logind
//               signals it only when it changes, so a lock is one change.
//   screensaver otherwise the ActiveChanged signal of the desktop's screen
//               saver service, org.gnome.ScreenSaver if it is on the bus,
//               else org.freedesktop.ScreenSaver (KDE, Xfce): these services
//               are their desktop's locker, and Active means locked.
//   none        neither: no lock events, and the screen never reads as locked.
//
// logind comes first because it is the session's own record of the lock, the
// same one the synchronous query reads, and it does not depend on which
// desktop runs.
//
// The signals, by source:
//
//   signal                                        logind source           screensaver source
//   LockedHint false → true / true → false        screenLocked / Unlocked -
//   ScreenSaver ActiveChanged(true)               -                       screenLocked
//   ScreenSaver ActiveChanged(false)              screensaverStopped,     screenUnlocked
//                                                 while still locked
//   login1.Manager PrepareForSleep(true / false)  willSleep / didWake     willSleep / didWake
//   Mutter DisplayConfig PowerSaveMode → 0 (on)   screensWoke             screensWoke
//
// Only changes count: a LockedHint or Active value equal to the last one seen
// (the first from the value read at start) gives nothing. With the screen
// saver as lock source its stop is the unlock itself, so it gives only
// screenUnlocked. With logind as source, a screen saver that stops while the
// session stays locked brings the lock screen back into view; one that stops
// after the unlock was seen gives nothing, since reporting it would look like
// a wake that found the screen unlocked. The displays coming back on is what
// GNOME's Mutter reports (its DisplayConfig PowerSaveMode property going to 0
// from a power-saving mode); other desktops report nothing on the bus, and
// there a wake from sleep (PrepareForSleep(false)) and the screen saver's
// stop stand for it.
//
//   SessionSignalTranslator translator(LockSource::logind, /*lockedAtStart=*/false,
//                                      /*screenSaverActiveAtStart=*/false, /*powerSaveModeAtStart=*/0);
//   translator.lockedHintChanged(true);            // screenLocked
//   translator.lockedHintChanged(true);            // nothing: no change
//   translator.screenSaverActiveChanged(true);     // nothing: logind gives the lock
//   translator.screenSaverActiveChanged(false);    // screensaverStopped: still locked
#pragma once

#include <optional>
#include <string_view>

#include "platform/session/session_events.h"

namespace orvanta {

enum class LockSource { logind, gnomeScreenSaver, freedesktopScreenSaver, none };

std::string_view lockSourceName(LockSource source);

// logind when the session's hint can be read, else the first screen saver
// service that is on the bus.
LockSource chooseLockSource(bool sessionHintReadable, bool gnomeScreenSaverOnBus, bool freedesktopScreenSaverOnBus);

// The PowerSaveMode value of displays that are on.
inline constexpr int displaysOnPowerSaveMode = 0;

class SessionSignalTranslator {
public:
    // `lockedAtStart`: the LockedHint (logind source) or Active value
    // (screen saver source) read at start; `screenSaverActiveAtStart`: the
    // screen saver's Active value at start, when one was read;
    // `powerSaveModeAtStart`: Mutter's PowerSaveMode, when it was read.
    SessionSignalTranslator(LockSource source, bool lockedAtStart, std::optional<bool> screenSaverActiveAtStart,
                            std::optional<int> powerSaveModeAtStart);

    std::optional<SessionEvent> lockedHintChanged(bool locked);
    std::optional<SessionEvent> screenSaverActiveChanged(bool active);
    std::optional<SessionEvent> prepareForSleep(bool starting);
    std::optional<SessionEvent> powerSaveModeChanged(int mode);

    LockSource source() const { return source_; }
    // The lock as the chosen source last reported it.
    bool locked() const { return locked_; }

private:
    LockSource source_;
    bool locked_;
    std::optional<bool> screenSaverActive_;
    std::optional<int> powerSaveMode_;
};

}  // namespace orvanta
