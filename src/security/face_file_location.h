// Where the face file lives: "face-identities.enc" in Orvanta's data folder.
//
// Both the face file itself (SecureFaceStore) and the question whether any
// sealed data exists (SecureCredentialManager::hasEncryptedData) need the
// location, so it is kept here, below both of them.
//
//   if (std::optional<std::filesystem::path> file = FaceFileLocation::fileURL()) ...
//
// Any thread. The location is worked out once for the installed data folder
// (and again when another folder is installed); that first use creates the
// folder through the installed FileSystem, ignoring a failure.
#pragma once

#include <filesystem>
#include <optional>

namespace orvanta::FaceFileLocation {

inline constexpr const char* fileName = "face-identities.enc";

// The face file's path; nothing when the user has no data folder (there is no face file then).
std::optional<std::filesystem::path> fileURL();

// Forgets the worked-out location, so the next use creates the folder again. Tests only.
void resetForTesting();

}  // namespace orvanta::FaceFileLocation
