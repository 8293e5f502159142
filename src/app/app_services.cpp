// AppServices: every real backend, made in dependency order and installed.
#include "app/app_services.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_log.h"
#include "platform/core/app_info.h"
#include "platform/input/keyboard_event_poster.h"
#include "platform/linux/input/keyboard_poster_choice.h"
#include "platform/linux/session/localed_keyboard.h"
#include "platform/linux/update/feed_update_framework.h"

namespace orvanta {

namespace {

// With a replay source the capture system plays it back; otherwise it is the default-constructed
// one.
LinuxCaptureSystem captureSystem(std::optional<ReplaySource> replay) {
    if (replay) return LinuxCaptureSystem(std::move(*replay));
    return LinuxCaptureSystem();
}

// The keyboard backends, with the system's layout from systemd-localed for
// the uinput path.
KeyboardBackendConfig keyboardConfig() {
    KeyboardBackendConfig config;
    // Runs whenever the uinput path asks for the system layout, not here. It waits at most one
    // second for systemd-localed and gives no layout when nothing is read.
    config.uinput.layoutSources.systemKeyboard = []() -> std::optional<XkbLayoutNames> {
        const std::optional<LocaledKeyboard> keyboard = readLocaledKeyboard(std::chrono::seconds(1));
        if (!keyboard) return std::nullopt;
        return XkbLayoutNames{"", keyboard->model, keyboard->layout, keyboard->variant, keyboard->options};
    };
    return config;
}

}  // namespace

// Members are made in their declaration order in the header, not the order listed here. keychain_
// takes presence_ and modelRuntime_ takes core_'s paths, so both must stay declared after the
// member they use.
AppServices::AppServices(PresenceUi presenceUi, std::optional<ReplaySource> cameraReplay)
    : presence_(PamPresenceConfig{}, std::move(presenceUi.prompt), std::move(presenceUi.message)),
      keychain_(presence_),
      capture_(captureSystem(std::move(cameraReplay))),
      modelRuntime_(core_.paths()),
      keyboard_(makeKeyboardEventPoster(keyboardConfig())),
      overlayPanels_(core_.paths().resource("MenuBarIcon.png")) {}

// Puts back the services that the first install() replaced.
AppServices::~AppServices() {
    if (replaced_) installPlatformServices(*replaced_);
}

PlatformServices AppServices::services() {
    PlatformServices set;
    core_.fill(set);
    set.setKeychain(keychain_)
        .setFaceAnalyzer(faceAnalyzer_)
        .setAccessibility(accessibility_)
        .setKeyboard(keyboard_.get())
        .setSessionEvents(sessionEvents_)
        .setOverlayPanels(overlayPanels_);
    return set;
}

void AppServices::install() {
    const PlatformServices previous = installPlatformServices(services());
    // Only the first install's previous set is kept. A second call would return this object's own
    // set, which must not come back after destruction.
    if (!replaced_) replaced_ = previous;
    core_.defaults().setNoticeHandler([](std::string_view line) { AppLog::log(line); });
}

UpdateFrameworkFactory AppServices::updateFrameworkFactory() {
    // Captures this, so the factory must not outlive the object. Build facts come from whatever
    // platform services are installed when it is called. A build without a feed address gets an
    // empty one.
    return [this](UpdaterDelegate& policy, UpdateUserDriverDelegate& presentation) {
        const AppInfo& info = platformServices().appInfo();
        FeedUpdaterSettings settings;
        settings.feedAddress = info.updateFeedAddress().value_or("");
        settings.currentVersion = info.buildVersion();
        settings.currentDisplayVersion = info.shortVersion();
        return std::make_unique<FeedUpdateFramework>(std::move(settings), policy, presentation, updateAlerts_);
    };
}

}  // namespace orvanta
