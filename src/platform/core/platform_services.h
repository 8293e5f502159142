// The platform seams that Orvanta's process-wide namespaces reach through.
//
// Most objects get their seams at construction (the camera its CaptureSystem,
// the embedder its ModelRuntime, the session controller its AccessibilityTrust,
// the keyring backend its PresenceAuthenticator). The few process-wide
// namespaces and singletons cannot, so this set holds the seams they use.
//
// Remain process-wide: leaf objects with one instance per process, made on
// first use or reached from static functions, which no composition root
// constructs and which hold no other route to the same seam:
//
//   seam                 used by                                       why process-wide
//   DefaultsStore        AppSettings                                   the settings namespace
//   AppPaths             AppLog, the face-file location                logging and files before any object
//   FileSystem           AppLog, SecureFaceStore, SecureCredentialManager  the same
//   Console              AppLog                                        the same
//   AppInfo              AppLog, UpdaterController::start, the panel's and
//                        About's version line                          one build, read-only
//   DeviceIdentity       DeveloperMode                                 the machine, read-only
//   Crypto               DeveloperMode, SecureCredentialManager, Uuid::random  stateless primitives
//   KeychainStore        Keychain                                      the keyring namespace
//   FaceAnalyzer         DetectedFace::detect, DeviceRectangleDetector::detect
//                        without an analyzer, and so the enrollment window's
//                        frames                                        the enrollment flow is made without one
//   LoginItemService     setLoginItemEnabled, the panel's login-item switch  the autostart file is per user
//   SessionEvents        the scan indicator's and the flash's lock query  both singletons below
//   LockScreenLayer      LockScreenLayer::shared (the scan indicator, the flash)
//   OverlayPanelFactory  the scan indicator, the flash                 UnlockHUD::shared, FlashProbe::shared
//   PowerActivity        the scan indicator                            UnlockHUD::shared
//
// Passed from the composition root (main builds AppServices; OrvantaApp
// hands them to UnlockCoordinator::create, SessionController::create and the
// panel's MenuPanelSeams), never read from this set by the unlock flow or the
// panel: SessionEvents (the coordinator's lock monitor answers every "is the
// screen locked now?" of the unlock flow; main's update probe asks the same
// SessionEvents), AccessibilityTrust (checked before and at the typing, asked
// for by the panel), KeyboardEventPoster (typed with), FaceAnalyzer (the
// coordinator's warm-up and every scan's frame analysis), CaptureSystem and
// ModelRuntime (not in this set at all). AccessibilityTrust and
// KeyboardEventPoster stay installed here so that a set is complete; nothing
// in the product reads them from it.
//
// main() installs one set with the real Linux backends; tests install theirs
// (a TestEnvironment in tests/support installs a full set of fakes). Each
// accessor returns the seam, or fails with std::logic_error naming it when the
// installed set has none: a wiring mistake, never a runtime condition. The
// exceptions are the keyboard backend, which a machine may lack (neither
// uinput nor XTEST usable): `keyboardIfAvailable` answers nullptr then; and
// the lock-screen layer, which Linux never has: `lockScreenLayerIfAvailable`
// answers nullptr there.
//
//   PlatformServices services;
//   services.setCrypto(openSslCrypto).setFileSystem(posixFileSystem);
//   installPlatformServices(services);
//   ...
//   Crypto::Digest digest = platformServices().crypto().sha256(bytes);
#pragma once

namespace orvanta {

class AccessibilityTrust;
class AppInfo;
class AppPaths;
class Console;
class Crypto;
class DefaultsStore;
class DeviceIdentity;
class FaceAnalyzer;
class FileSystem;
class KeyboardEventPoster;
class KeychainStore;
class LockScreenLayer;
class LoginItemService;
class OverlayPanelFactory;
class PowerActivity;
class SessionEvents;

class PlatformServices {
public:
    DefaultsStore& defaults() const;
    AppPaths& paths() const;
    FileSystem& fileSystem() const;
    Console& console() const;
    AppInfo& appInfo() const;
    DeviceIdentity& deviceIdentity() const;
    Crypto& crypto() const;
    KeychainStore& keychain() const;
    FaceAnalyzer& faceAnalyzer() const;
    AccessibilityTrust& accessibility() const;
    KeyboardEventPoster& keyboard() const;
    KeyboardEventPoster* keyboardIfAvailable() const;
    LoginItemService& loginItems() const;
    SessionEvents& sessionEvents() const;
    LockScreenLayer* lockScreenLayerIfAvailable() const;
    OverlayPanelFactory& overlayPanels() const;
    PowerActivity& powerActivity() const;

    // Each seam must outlive the installation of the set it was put into.
    PlatformServices& setDefaults(DefaultsStore& seam);
    PlatformServices& setPaths(AppPaths& seam);
    PlatformServices& setFileSystem(FileSystem& seam);
    PlatformServices& setConsole(Console& seam);
    PlatformServices& setAppInfo(AppInfo& seam);
    PlatformServices& setDeviceIdentity(DeviceIdentity& seam);
    PlatformServices& setCrypto(Crypto& seam);
    PlatformServices& setKeychain(KeychainStore& seam);
    PlatformServices& setFaceAnalyzer(FaceAnalyzer& seam);
    PlatformServices& setAccessibility(AccessibilityTrust& seam);
    // nullptr: no keyboard backend could be set up on this machine.
    PlatformServices& setKeyboard(KeyboardEventPoster* seam);
    PlatformServices& setLoginItems(LoginItemService& seam);
    PlatformServices& setSessionEvents(SessionEvents& seam);
    // nullptr (the default, and always on Linux): no window can be shown over the lock screen.
    PlatformServices& setLockScreenLayer(LockScreenLayer* seam);
    PlatformServices& setOverlayPanels(OverlayPanelFactory& seam);
    PlatformServices& setPowerActivity(PowerActivity& seam);

private:
    DefaultsStore* defaults_ = nullptr;
    AppPaths* paths_ = nullptr;
    FileSystem* fileSystem_ = nullptr;
    Console* console_ = nullptr;
    AppInfo* appInfo_ = nullptr;
    DeviceIdentity* deviceIdentity_ = nullptr;
    Crypto* crypto_ = nullptr;
    KeychainStore* keychain_ = nullptr;
    FaceAnalyzer* faceAnalyzer_ = nullptr;
    AccessibilityTrust* accessibility_ = nullptr;
    KeyboardEventPoster* keyboard_ = nullptr;
    LoginItemService* loginItems_ = nullptr;
    SessionEvents* sessionEvents_ = nullptr;
    LockScreenLayer* lockScreenLayer_ = nullptr;
    OverlayPanelFactory* overlayPanels_ = nullptr;
    PowerActivity* powerActivity_ = nullptr;
};

// Replaces the installed services (a copy is kept); returns the previous ones.
PlatformServices installPlatformServices(const PlatformServices& services);
// The installed services (an empty set until something is installed).
const PlatformServices& platformServices();

}  // namespace orvanta
