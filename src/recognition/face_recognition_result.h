// What recognizing one detected face gives: its embedding, the aligned face
// that was embedded, how it was aligned, its capture quality and the face.
#pragma once

#include <optional>

#include "platform/imaging/image.h"
#include "recognition/detected_face.h"
#include "recognition/embedding.h"
#include "recognition/face_alignment.h"

namespace orvanta {

struct FaceRecognitionResult {
    // The embedder's embedding: 128 values of unit length.
    Embedding embedding;
    // The 112 × 112 aligned face that was embedded.
    Image alignedImage;
    AlignmentTier alignmentTier = AlignmentTier::fivePoint;
    // The face's capture quality.
    std::optional<float> quality;
    DetectedFace face;
};

}  // namespace orvanta
