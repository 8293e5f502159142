// The real Linux backends of every platform seam, made together and
// installed for the whole run: the composition root's one choice of
// backends.
//
//   QApplication qt(argc, argv);               // first: the Qt backends need it
//   AppServices services(presenceUi);
//   services.install();                        // the process-wide platform services
//   auto coordinator = UnlockCoordinator::create(services.sessionEvents(), services.capture(),
//                                                services.modelRuntime(), services.accessibility(),
//                                                services.keyboard(), services.faceAnalyzer());
//
// The keyboard backend is a switch made here that chooses again at every
// typing (uinput, else XTEST on X11, else none), so a keyboard permission
// granted while Orvanta runs is used without a restart; the camera is the
// V4L2 one unless a replay file stands in for it.
// The dlib model and the recognition model are not loaded here: they load on
// first use. Make and destroy the object on the user-interface thread, with a
// QApplication alive; it must outlive every user of the services.
#pragma once

#include <memory>
#include <optional>

#include "platform/core/platform_services.h"
#include "platform/linux/capture/linux_capture_system.h"
#include "platform/linux/core/linux_core_services.h"
#include "platform/linux/input/linux_accessibility_trust.h"
#include "platform/linux/keyring/libsecret_keychain_store.h"
#include "platform/linux/keyring/pam_presence_authenticator.h"
#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/session/dbus_session_events.h"
#include "platform/linux/ui/desktop_haptics.h"
#include "platform/linux/update/qt_update_alerts.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "platform/update/update_framework.h"
#include "ui/seams/qt_overlay_panel_factory.h"

namespace orvanta {

class KeyboardEventPoster;

// How the presence check talks to the user: a question (normally the
// password) asked in a dialog while the asking thread waits, and the
// modules' own messages.
struct PresenceUi {
    PresencePrompt prompt;
    PresenceMessage message;
};

class AppServices {
public:
    // With `cameraReplay`, the camera is that file played back (camera_replay.h).
    explicit AppServices(PresenceUi presenceUi,
                         std::optional<ReplaySource> cameraReplay = std::nullopt);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Installs every seam as the process's platform services, and has the
    // settings store's notices logged. The services installed before come
    // back when this object goes, so none of its seams is reachable after.
    void install();
    // The set install() installs.
    PlatformServices services();

    LinuxCoreServices& core() { return core_; }
    SessionEvents& sessionEvents() { return sessionEvents_; }
    CaptureSystem& capture() { return capture_; }
    ModelRuntime& modelRuntime() { return modelRuntime_; }
    AccessibilityTrust& accessibility() { return accessibility_; }
    Haptics& haptics() { return haptics_; }
    // The keyboard backend switch (its sources are nullptr while no backend is usable).
    KeyboardEventPoster* keyboard() { return keyboard_.get(); }
    FaceAnalyzer& faceAnalyzer() { return faceAnalyzer_; }

    // Makes the update framework: the feed checker, with the feed address and
    // version of this build and message boxes for what it shows.
    UpdateFrameworkFactory updateFrameworkFactory();

private:
    LinuxCoreServices core_;
    PamPresenceAuthenticator presence_;
    LibsecretKeychainStore keychain_;
    LinuxCaptureSystem capture_;
    DlibFaceAnalyzer faceAnalyzer_;
    OpenCvModelRuntime modelRuntime_;
    LinuxAccessibilityTrust accessibility_;
    std::unique_ptr<KeyboardEventPoster> keyboard_;
    DBusSessionEvents sessionEvents_;
    QtOverlayPanelFactory overlayPanels_;
    DesktopHaptics haptics_;
    QtUpdateAlerts updateAlerts_;
    std::optional<PlatformServices> replaced_;
};

}  // namespace orvanta
