// TrayHostWatch: one look for the tray host, after the delay.
#include "app/tray_host_watch.h"

#include <utility>

#include "core/app_log.h"
#include "runtime/thread_checks.h"

namespace orvanta {

TrayHostWatch::TrayHostWatch(std::function<bool()> hostIsThere, std::function<void()> onNoHost)
    : hostIsThere_(std::move(hostIsThere)), onNoHost_(std::move(onNoHost)) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // One look is posted; its id is kept so the destructor can cancel it while it is still
    // waiting.
    timer_ = mainExecutor().postAfter(delay, [this] { look(); });
}

TrayHostWatch::~TrayHostWatch() {
    // Once look() has run, the spent timer is not cancelled.
    if (pending_) mainExecutor().cancelTimer(timer_);
}

void TrayHostWatch::look() {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Cleared before any callback, so if `onNoHost_` destroys the watch, the destructor does not
    // cancel a timer that has already fired.
    pending_ = false;
    if (hostIsThere_()) return;
    AppLog::log("tray: no tray host found; the icon cannot show");
    if (onNoHost_) onNoHost_();
}

}  // namespace orvanta
