// The platform seams that Orvanta's process-wide services reach through.
//
// Most objects get their seams at construction. The few process-wide
// namespaces (settings, log, device code, keychain, credential manager, face
// file, rectangle detector, keystroke injector, login item) cannot, so main()
// installs one PlatformServices with the real Linux backends, and each test
// installs its own with fakes (ScopedPlatformServices in tests/support).
//
//   PlatformServices services;
//   services.crypto = &openSslCrypto;
//   installPlatformServices(services);
//   ...
//   auto digest = required(platform().crypto, "Crypto").sha256(bytes);
#pragma once

#include <stdexcept>
#include <string>

namespace orvanta {

class AccessibilityTrust;
class AppInfo;
class AppPaths;
class CaptureSystem;
class Console;
class Crypto;
class DefaultsStore;
class DeviceIdentity;
class FaceAnalyzer;
class FileSystem;
class KeyboardEventPoster;
class KeychainStore;
class LoginItemService;
class ModelRuntime;
class PresenceAuthenticator;

struct PlatformServices {
    DefaultsStore* defaults = nullptr;
    AppPaths* paths = nullptr;
    FileSystem* fileSystem = nullptr;
    Console* console = nullptr;
    AppInfo* appInfo = nullptr;
    DeviceIdentity* deviceIdentity = nullptr;
    Crypto* crypto = nullptr;
    KeychainStore* keychain = nullptr;
    PresenceAuthenticator* presence = nullptr;
    AccessibilityTrust* accessibility = nullptr;
    CaptureSystem* capture = nullptr;
    FaceAnalyzer* faceAnalyzer = nullptr;
    ModelRuntime* modelRuntime = nullptr;
    KeyboardEventPoster* keyboard = nullptr;
    LoginItemService* loginItems = nullptr;
};

// Replaces the installed services (a copy is kept); returns the previous ones.
PlatformServices installPlatformServices(const PlatformServices& services);
const PlatformServices& platform();

// The seam behind `seam`, or std::logic_error naming it when none is installed.
template <class T>
T& required(T* seam, const char* name) {
    if (seam == nullptr) throw std::logic_error(std::string("platform service not installed: ") + name);
    return *seam;
}

}  // namespace orvanta
