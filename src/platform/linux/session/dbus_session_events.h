// The session's lock, screen saver, sleep and wake notifications on Linux,
// read from the desktop's D-Bus services with QtDBus.
//
// On the system bus, logind: the LockedHint property of Orvanta's login
// session (locked, unlocked, and the synchronous query) and the manager's
// PrepareForSleep signal (will sleep, did wake). On the session bus: the
// screen saver service's ActiveChanged signal and GetActive method
// (org.gnome.ScreenSaver, else org.freedesktop.ScreenSaver), and Mutter's
// DisplayConfig PowerSaveMode (the displays came back on). Where the lock
// comes from is chosen once, at construction, and which signal becomes which
// event is written in session_signal_translator.h.
//
// Finding the login session: the session named by `sessionId` (by default
// XDG_SESSION_ID, when set), else the session of this process
// (GetSessionByPID), else the user's graphical session (the Display property
// of the user's logind record). Desktops that start applications as systemd
// user services leave them outside the login session and without
// XDG_SESSION_ID; the user's graphical session is then the one whose screen
// Orvanta unlocks.
//
//   DBusSessionEvents events;                 // on the thread of the Qt event loop (the QtExecutor's)
//   services.setSessionEvents(events);
//   // the executor's timers count on through a suspend only if told of the wake
//   Subscription rearm = events.subscribe(SessionEvent::didWake, [&] { executor.rearmAfterWake(); });
//
// The D-Bus signals arrive on the thread that made the backend, through its Qt
// event loop; each becomes at most one event whose handlers are posted to the
// main executor, in arrival order. isScreenLocked asks the chosen source each
// time, a blocking call of at most `callTimeout`, from any thread; a bus that
// is not there, a session that is not found and every error read as not
// locked. The bus calls are marked as blocking (ScopedBlockingCall), as is
// isScreenLocked at the seam; the construction, which reads the start values,
// allows them. Make and destroy
// the backend on the thread of the Qt event loop, with a QCoreApplication
// alive.
//
// This header includes no Qt header.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/session/session_signal_translator.h"
#include "platform/session/session_events.h"

namespace orvanta {

struct DBusSessionEventsConfig {
    // Bus addresses; empty: the system and the session bus of the process
    // (DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS are honoured).
    std::string systemBusAddress;
    std::string sessionBusAddress;
    // The login session to follow; nullopt: XDG_SESSION_ID, when set.
    std::optional<std::string> sessionId;
    // The process and the user whose session is looked up; nullopt: this one.
    std::optional<std::uint32_t> pid;
    std::optional<std::uint32_t> uid;
    // The longest a question to a bus may block.
    std::chrono::milliseconds callTimeout{1000};
};

class DBusSessionEvents final : public SessionEvents {
public:
    explicit DBusSessionEvents(DBusSessionEventsConfig config = {});
    ~DBusSessionEvents() override;
    DBusSessionEvents(const DBusSessionEvents&) = delete;
    DBusSessionEvents& operator=(const DBusSessionEvents&) = delete;

    Subscription subscribe(SessionEvent event, std::function<void()> handler) override;

    // Where the lock comes from, chosen at construction.
    LockSource lockSource() const;
    // The logind session followed (its object path), when one was found.
    std::optional<std::string> sessionPath() const;

private:
    bool doIsScreenLocked() override;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
