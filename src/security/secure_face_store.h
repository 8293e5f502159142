// The face file: the enrolled identities, sealed under the session key.
//
// "face-identities.enc" in Orvanta's data folder ($XDG_DATA_HOME/Orvanta)
// holds exactly one sealed blob whose plaintext is the JSON array of all
// enrolled identities. It is replaced atomically, so it always holds either
// the old or the new complete list; an absent file means nobody is enrolled.
// The list itself lives in FaceEnrollmentStore, which calls these.
//
//   SecureFaceStore::save(identities);                       // needs the session open
//   std::vector<FaceIdentity> identities = SecureFaceStore::load();
//   SecureFaceStore::deleteFile();
//
// Synchronous, on the caller's thread.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "recognition/face_identity.h"

namespace orvanta {

class SecureFaceStoreError : public std::exception {
public:
    enum class Kind { sessionLocked };

    explicit SecureFaceStoreError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override {
        return "Session is locked. Authenticate to access enrolled faces.";
    }

private:
    Kind kind_;
};

namespace SecureFaceStore {

// A face file larger than this is not read; it counts as unreadable, as a
// damaged one does. One enrolled identity is about 100 KB (two passes of at
// most 28 samples, each 128 numbers of about a dozen characters, sealed), so
// 64 MiB holds some six hundred enrollments and extra environments, far more
// than a user makes, while a file at the limit still loads in about a second.
inline constexpr std::size_t maxFileBytes = 64u << 20;

// Where the face file lives (FaceFileLocation::fileURL): the first use creates
// its folder (a failure is ignored). Nothing when the user has no data folder:
// there is no face file then.
std::optional<std::filesystem::path> fileURL();

// Seals the whole list and replaces the file with it. Fails with
// SecureFaceStoreError (sessionLocked), SecureCredentialError,
// FaceIdentityEncodingError or FileSystemError; a failure leaves the file as it was.
void save(const std::vector<FaceIdentity>& identities);

// The identities in file order; an empty list when there is plainly no file.
// Fails with SecureFaceStoreError (sessionLocked), FileSystemError (a file
// that is there but cannot be read: not a regular file, such as a FIFO, which
// is never waited on; larger than maxFileBytes; or a path the system cannot
// look at),
// SecureCredentialError (decryptionFailed) or FaceIdentityDecodingError.
std::vector<FaceIdentity> load();

// Removes the file; never fails.
void deleteFile();

}  // namespace SecureFaceStore

}  // namespace orvanta
