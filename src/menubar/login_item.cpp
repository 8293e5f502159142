// setLoginItemEnabled: one call into the login-item service, one log line.
#include "menubar/login_item.h"

#include <exception>
#include <string>

#include "core/app_log.h"
#include "platform/core/login_item_service.h"
#include "platform/core/platform_services.h"
#include "runtime/executor.h"

namespace orvanta {

void setLoginItemEnabled(bool enabled) {
    ORVANTA_ASSERT_MAIN_THREAD();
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
