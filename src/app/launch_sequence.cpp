// The launch sequence: the updater's start and the one-time login-item offer.
#include "app/launch_sequence.h"

#include <string>

#include "core/app_log.h"
#include "core/app_settings.h"
#include "menubar/login_item.h"
#include "menubar/updater_controller.h"
#include "platform/core/defaults_store.h"
#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_checks.h"

namespace orvanta {

void runLaunchSequence(UpdaterController& updater) {
    ORVANTA_ASSERT_MAIN_THREAD();
    updater.start();

    // The offer is decided and recorded once, synchronously, at launch.
    ScopedAllowBlocking allow("the launch reads and writes the login-item offer flag before it goes on");
    DefaultsStore& store = AppSettings::defaults();
    if (store.boolean(AppSettings::didOfferLoginItemKey)) return;
    // Written, to disk, before the attempt: a registration that fails or a
    // process that dies during it is not offered again. An offer that cannot
    // be stored is not made: every start would make it again, over the
    // user's switching it off.
    try {
        store.setBoolChecked(AppSettings::didOfferLoginItemKey, true);
    } catch (const DefaultsWriteError& error) {
        AppLog::log(std::string("login item not offered: the offer could not be stored: ") + error.what());
        return;
    }
    setLoginItemEnabled(true);
}

}  // namespace orvanta
