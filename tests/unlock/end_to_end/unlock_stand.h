// What a whole unlock needs besides the coordinator, shared by the end-to-end
// tests and the unlock benchmark: the stand-in recognition model among the
// resources, the webcam clip of one person to replay as the camera, an image
// sequence of other people to replay instead, the clip's person enrolled in
// the enrolled-face store and a password stored, both sealed under the open
// session.
//
//   paths.resources["models/SFace.onnx"] = standinRecognitionModel();
//   LinuxCaptureSystem camera(ReplaySource{webcamClip()});
//   auto coordinator = UnlockCoordinator::create(events, camera, runtime, trust, &keyboard, faceAnalyzer);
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
#include "platform/vision/face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/clock.h"
#include "security/face_enrollment_store.h"

namespace orvanta::testing {

// The stand-in recognition model that tests/recognition builds; throws
// std::runtime_error naming what to do when it is missing.
std::filesystem::path standinRecognitionModel();

// kphotoalbum's webcam clip of one person (160 × 120, 68 frames at 15 a
// second); throws std::runtime_error when the fixtures are not unpacked.
std::filesystem::path webcamClip();

// The clip frames the user is enrolled from: every sixth from the twelfth on,
// while an unlock scans the clip's first frames.
inline const std::vector<std::size_t> clipEnrollmentFrames{12, 18, 24, 30, 36, 42, 48, 54, 60, 66};

// Writes `frameCount` numbered PNG frames into `directory`, the photos one
// after another and again from the first when they run out, all scaled to
// `side` × `side`; answers the printf pattern the replay source reads.
std::filesystem::path writePhotoSequence(const std::filesystem::path& directory,
                                         const std::vector<std::filesystem::path>& photos, std::size_t frameCount,
                                         int side);

// The enrollment's samples of the clip's person: one sample ("front", with the
// face's capture quality, taken at `capturedAt`) per given clip frame in which
// `analyzer` finds a face that the pipeline recognizes. Any thread.
std::vector<FaceSample> clipPersonSamples(const FaceRecognitionPipeline& pipeline, FaceAnalyzer& analyzer,
                                          const std::vector<std::size_t>& frameIndices, Date capturedAt);

// Commits `samples` as the enrollment commit does: the identity "나" with the
// embedder's model. Answers the stored identity; throws std::runtime_error
// when there is no sample, and the store's errors unchanged.
FaceIdentity commitEnrollment(FaceEnrollmentStore& store, std::vector<FaceSample> samples,
                              const FaceEmbedder& embedder);

// Both, with the installed face analyzer and the executor's date: the clip's
// person enrolled from the given frames.
FaceIdentity enrollClipPerson(const FaceRecognitionPipeline& pipeline, FaceEnrollmentStore& store,
                              const std::vector<std::size_t>& frameIndices);

}  // namespace orvanta::testing
