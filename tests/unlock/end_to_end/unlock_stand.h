// What a whole unlock needs besides the coordinator, shared by the end-to-end
// tests and the unlock benchmark: the stand-in recognition model among the
// resources, the webcam clip of one person to replay as the camera, an image
// sequence of other people to replay instead, the clip's person enrolled in
// the enrolled-face store and a password stored, both sealed under the open
// session.
//
//   paths.resources["models/SFace.onnx"] = standinRecognitionModel();
//   LinuxCaptureSystem camera(ReplaySource{webcamClip()});
//   auto coordinator = UnlockCoordinator::create(events, camera, runtime, trust);
//   ...open the session...
//   enrollClipPerson(*coordinator->pipeline().get(), *FaceEnrollmentStore::shared(), {40, 48, 56});
//   storePassword(u8"...");                         // sealed, in the keyring
//
// The enrollment helper runs on the user-interface thread with the session
// open and the store loaded; it analyses frames on the calling thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "recognition/face_identity.h"
#include "recognition/face_recognition_pipeline.h"
#include "security/face_enrollment_store.h"

namespace orvanta::testing {

// The stand-in recognition model that tests/recognition builds; throws
// std::runtime_error naming what to do when it is missing.
std::filesystem::path standinRecognitionModel();

// kphotoalbum's webcam clip of one person (160 × 120, 68 frames at 15 a
// second); throws std::runtime_error when the fixtures are not unpacked.
std::filesystem::path webcamClip();
inline constexpr std::size_t webcamClipFrameCount = 68;

// Writes `frameCount` numbered PNG frames into `directory`, the photos one
// after another and again from the first when they run out, all scaled to
// `side` × `side`; answers the printf pattern the replay source reads.
std::filesystem::path writePhotoSequence(const std::filesystem::path& directory,
                                         const std::vector<std::filesystem::path>& photos, std::size_t frameCount,
                                         int side);

// Enrolls the clip's person as the enrollment commit does: one sample ("front",
// with the face's capture quality) per given clip frame in which a face is
// found and recognized, committed as the identity "나" with the pipeline's
// embedder. Answers the stored identity; throws std::runtime_error when no
// sample could be taken, and the store's errors unchanged.
FaceIdentity enrollClipPerson(const FaceRecognitionPipeline& pipeline, FaceEnrollmentStore& store,
                              const std::vector<std::size_t>& frameIndices);

}  // namespace orvanta::testing
