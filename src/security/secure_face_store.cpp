// The sealed face file: atomic save, load and removal.
#include "security/secure_face_store.h"

#include <string>

#include "platform/core/file_system.h"
#include "platform/core/platform_services.h"
#include "recognition/face_identity_json.h"
#include "security/face_file_location.h"
#include "security/secure_credential_manager.h"

namespace orvanta::SecureFaceStore {

namespace {

FileSystem& fileSystem() { return platformServices().fileSystem(); }

}  // namespace

std::optional<std::filesystem::path> fileURL() { return FaceFileLocation::fileURL(); }

void save(const std::vector<FaceIdentity>& identities) {
    if (!SecureCredentialManager::isUnlocked()) throw SecureFaceStoreError(SecureFaceStoreError::Kind::sessionLocked);
    std::string json = encodeFaceIdentities(identities);
    Bytes blob;
    try {
        blob = SecureCredentialManager::encrypt(bytesOf(json));
    } catch (...) {
        secureZero(json.data(), json.size());  // the faces in the clear, also when sealing failed
        throw;
    }
    secureZero(json.data(), json.size());
    const std::optional<std::filesystem::path> url = fileURL();
    if (!url) throw FileSystemError("no data folder to keep the face file in");
    fileSystem().writeAtomically(*url, blob);
}

std::vector<FaceIdentity> load() {
    if (!SecureCredentialManager::isUnlocked()) throw SecureFaceStoreError(SecureFaceStoreError::Kind::sessionLocked);
    const std::optional<std::filesystem::path> url = fileURL();
    if (!url) return {};
    Bytes blob;
    try {
        // A link is followed: the faces may live on another disk. What is read is
        // sealed, so no file put behind a link can pass for enrolled faces.
        blob = fileSystem().read(*url, FileSystem::ReadLimits{.maxBytes = maxFileBytes, .followLinks = true});
    } catch (const FileSystemError&) {
        // Only a file that is plainly not there means nobody is enrolled. A
        // file that is there but cannot be read, or a path the system cannot
        // look at (isAbsent throws then), is not an empty list: reporting one
        // would let the next write replace faces that were never loaded.
        if (!fileSystem().isAbsent(*url)) throw;
        return {};
    }
    const SecureBytes json = SecureCredentialManager::decrypt(blob);
    return decodeFaceIdentities(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
}

void deleteFile() {
    if (const std::optional<std::filesystem::path> url = fileURL()) fileSystem().remove(*url);
}

}  // namespace orvanta::SecureFaceStore
