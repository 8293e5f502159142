// setLoginItemEnabled: one call into the login-item service, one log line.
#include "menubar/login_item.h"

#include <exception>
#include <string>

#include "core/app_log.h"
#include "platform/core/login_item_service.h"
#include "platform/core/platform_services.h"
#include "runtime/executor.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {

void setLoginItemEnabled(bool enabled) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The call is synchronous: the panel's switch reads the state back from the
    // service right after it, and the autostart entry is written to disk.
    ScopedAllowBlocking allow("the login item is registered synchronously; the panel reads its state right after");
    LoginItemService& service = platformServices().loginItems();
    try {
        if (enabled) {
            service.registerItem();
        } else {
            service.unregisterItem();
        }
    } catch (const std::exception& error) {
        AppLog::log(std::string("login item error: ") + error.what());
        return;
    }
    const int status = static_cast<int>(service.status());
    AppLog::log(std::string("login item ") + (enabled ? "registered" : "unregistered") +
                " status=" + std::to_string(status));
}

}  // namespace orvanta
