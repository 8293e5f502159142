// Looks once, a few seconds after start, whether the desktop has a tray to
// show Orvanta's icon in, and says so when it has none.
//
// Orvanta has no window of its own: on a desktop without a tray host (GNOME
// as installed, without its AppIndicator extension) the icon never shows and
// the user has no way in. The desktop's tray may come up after Orvanta at
// login, so the look waits `delay`; it is made once per run, and a tray that
// comes later is not looked for again.
//
//   TrayHostWatch watch([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
//                       [&] { showNoTrayWindow(); });
//
// User-interface thread only; the look runs on the main executor's clock.
// Dropping the watch before the look cancels it.
#pragma once

#include <chrono>
#include <functional>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace orvanta {

class TrayHostWatch {
public:
    static constexpr Duration delay = std::chrono::seconds(5);

    // After `delay`, calls `onNoHost` once when `hostIsThere` says no.
    TrayHostWatch(std::function<bool()> hostIsThere, std::function<void()> onNoHost);
    ~TrayHostWatch();
    TrayHostWatch(const TrayHostWatch&) = delete;
    TrayHostWatch& operator=(const TrayHostWatch&) = delete;

private:
    void look();

    std::function<bool()> hostIsThere_;
    std::function<void()> onNoHost_;
    TimerId timer_ = 0;
    bool pending_ = true;
};

}  // namespace orvanta
