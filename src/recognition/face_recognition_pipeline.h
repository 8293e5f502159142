// The face-recognition steps for the unlock scan and the enrollment: align
// and embed a chosen face, rank the enrolled identities against the
// embedding, and apply the match rule to the best-ranked one.
//
// A pipeline is immutable once made; the coordinator builds one around a new
// SFaceEmbedder and replaces it as a whole. recognize() runs in background
// frame-analysis tasks; rank() and bestMatch() on the user-interface thread.
//
//   auto pipeline = std::make_shared<FaceRecognitionPipeline>(std::make_shared<SFaceEmbedder>(runtime),
//                                                                    RecognitionModel::sface);
//   FaceRecognitionResult result = pipeline->recognize(face, frame.image);
//   auto ranked = pipeline->rank(result.embedding, enabledIdentities);
//   if (auto match = pipeline->bestMatch(ranked, AppSettings::candidateMatchThreshold())) { ... }
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/recognition_model.h"
#include "recognition/detected_face.h"
#include "recognition/face_choice.h"
#include "recognition/face_embedder.h"
#include "recognition/face_identity.h"
#include "recognition/face_recognition_pipeline_error.h"
#include "recognition/face_recognition_result.h"
#include "recognition/scored_identity.h"

namespace orvanta {

class FaceRecognitionPipeline {
public:
    FaceRecognitionPipeline(std::shared_ptr<const FaceEmbedder> embedder, RecognitionModel primaryModel)
        : embedder_(std::move(embedder)), primaryModel_(primaryModel) {}

    const FaceEmbedder& embedder() const { return *embedder_; }
    RecognitionModel primaryModel() const { return primaryModel_; }

    // Aligns `face` (detected in `image`) and embeds the aligned face. Throws
    // FaceRecognitionPipelineError when no alignment works, and the
    // embedder's failure (FaceEmbedderError, ModelRuntimeError) unchanged.
    // Synchronous; safe from any thread.
    FaceRecognitionResult recognize(const DetectedFace& face, const Image& image) const;

    // Every identity with a centroid, scored against `probe`, best centroid
    // similarity first; identities of equal centroid similarity keep their
    // order. Identities without samples, or whose first sample has an empty
    // embedding, are left out. Never fails.
    std::vector<ScoredIdentity> rank(const Embedding& probe, const std::vector<FaceIdentity>& identities) const;

    // The first entry of `ranked` when it was enrolled with this pipeline's
    // embedder (same model identifier) and both its centroid and its best
    // sample similarity reach `threshold`; otherwise nothing. A lower-ranked
    // entry is never chosen.
    std::optional<ScoredIdentity> bestMatch(const std::vector<ScoredIdentity>& ranked, float threshold) const;

    // The face choosers of the scan and of the enrollment (face_choice.h).
    static std::optional<DetectedFace> primaryFace(const std::vector<DetectedFace>& faces,
                                                   const std::optional<NormalizedRect>& previousBox) {
        return FaceChoice::primaryFace(faces, previousBox);
    }
    static std::optional<DetectedFace> largestFace(const std::vector<DetectedFace>& faces) {
        return FaceChoice::largestFace(faces);
    }

private:
    std::shared_ptr<const FaceEmbedder> embedder_;
    RecognitionModel primaryModel_;
};

}  // namespace orvanta
