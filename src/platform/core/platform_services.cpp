// The installed platform services and their typed accessors.
#include "platform/core/platform_services.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace orvanta {

namespace {

// A function-local static, so the one registry is built on first use. The C++ language makes that
// first construction thread-safe.
PlatformServices& installed() {
    static PlatformServices services;
    return services;
}

// A seam that was never set turns into a std::logic_error naming it, for example "platform service
// not installed: Crypto". Wiring mistakes thus surface at first use instead of as a null
// dereference.
template <class T>
T& require(T* seam, const char* name) {
    if (seam == nullptr) throw std::logic_error(std::string("platform service not installed: ") + name);
    return *seam;
}

}  // namespace

// Each accessor hands back a reference to its seam or throws through require. Nothing is created
// on demand.
DefaultsStore& PlatformServices::defaults() const { return require(defaults_, "DefaultsStore"); }
AppPaths& PlatformServices::paths() const { return require(paths_, "AppPaths"); }
FileSystem& PlatformServices::fileSystem() const { return require(fileSystem_, "FileSystem"); }
Console& PlatformServices::console() const { return require(console_, "Console"); }
AppInfo& PlatformServices::appInfo() const { return require(appInfo_, "AppInfo"); }
DeviceIdentity& PlatformServices::deviceIdentity() const { return require(deviceIdentity_, "DeviceIdentity"); }
Crypto& PlatformServices::crypto() const { return require(crypto_, "Crypto"); }
KeychainStore& PlatformServices::keychain() const { return require(keychain_, "KeychainStore"); }
FaceAnalyzer& PlatformServices::faceAnalyzer() const { return require(faceAnalyzer_, "FaceAnalyzer"); }
AccessibilityTrust& PlatformServices::accessibility() const { return require(accessibility_, "AccessibilityTrust"); }
KeyboardEventPoster& PlatformServices::keyboard() const { return require(keyboard_, "KeyboardEventPoster"); }
// Unlike keyboard(), this never throws: it returns the stored pointer, which may be nullptr, and
// callers must check it.
KeyboardEventPoster* PlatformServices::keyboardIfAvailable() const { return keyboard_; }
LoginItemService& PlatformServices::loginItems() const { return require(loginItems_, "LoginItemService"); }
SessionEvents& PlatformServices::sessionEvents() const { return require(sessionEvents_, "SessionEvents"); }
// Like the keyboard, the lock-screen layer is optional. It is set by pointer and read without
// require.
LockScreenLayer* PlatformServices::lockScreenLayerIfAvailable() const { return lockScreenLayer_; }
OverlayPanelFactory& PlatformServices::overlayPanels() const { return require(overlayPanels_, "OverlayPanelFactory"); }
PowerActivity& PlatformServices::powerActivity() const { return require(powerActivity_, "PowerActivity"); }

// Setters keep only the address, so the registry does not own the seam, and the seam must outlive
// every later use. Returning *this lets calls chain, as in services.setDefaults(d).setPaths(p).
PlatformServices& PlatformServices::setDefaults(DefaultsStore& seam) {
    defaults_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setPaths(AppPaths& seam) {
    paths_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setFileSystem(FileSystem& seam) {
    fileSystem_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setConsole(Console& seam) {
    console_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setAppInfo(AppInfo& seam) {
    appInfo_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setDeviceIdentity(DeviceIdentity& seam) {
    deviceIdentity_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setCrypto(Crypto& seam) {
    crypto_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setKeychain(KeychainStore& seam) {
    keychain_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setFaceAnalyzer(FaceAnalyzer& seam) {
    faceAnalyzer_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setAccessibility(AccessibilityTrust& seam) {
    accessibility_ = &seam;
    return *this;
}
// Takes a pointer so nullptr can be installed to mean no keyboard. keyboard() then throws, while
// keyboardIfAvailable returns nullptr.
PlatformServices& PlatformServices::setKeyboard(KeyboardEventPoster* seam) {
    keyboard_ = seam;
    return *this;
}
PlatformServices& PlatformServices::setLoginItems(LoginItemService& seam) {
    loginItems_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setSessionEvents(SessionEvents& seam) {
    sessionEvents_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setLockScreenLayer(LockScreenLayer* seam) {
    lockScreenLayer_ = seam;
    return *this;
}
PlatformServices& PlatformServices::setOverlayPanels(OverlayPanelFactory& seam) {
    overlayPanels_ = &seam;
    return *this;
}
PlatformServices& PlatformServices::setPowerActivity(PowerActivity& seam) {
    powerActivity_ = &seam;
    return *this;
}

// Copies `services` over the installed set and returns the previous set. Passing that return value
// back in restores the earlier wiring, for example after a test installs fakes.
PlatformServices installPlatformServices(const PlatformServices& services) {
    return std::exchange(installed(), services);
}

// The returned reference is const, yet the accessors are const members that hand out non-const
// seams, so callers can still use every service.
const PlatformServices& platformServices() { return installed(); }

}  // namespace orvanta
