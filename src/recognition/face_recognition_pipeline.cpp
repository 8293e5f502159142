// FaceRecognitionPipeline: identity ranking and the match rule.
#include "recognition/face_recognition_pipeline.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

// Any failed alignment is reported as alignmentFailed before the embedder runs. The aligned image
// and the embedding are moved into the result, in the order of FaceRecognitionResult's fields:
// embedding, aligned image, alignment tier, the detector's quality, then the face itself.
FaceRecognitionResult FaceRecognitionPipeline::recognize(const DetectedFace& face, const Image& image) const {
    auto aligned = alignFace(face, image);
    if (!aligned) throw FaceRecognitionPipelineError::alignmentFailed();
    Embedding embedding = embedder_->embed(aligned->image);
    return {std::move(embedding), std::move(aligned->image), aligned->tier, face.quality, face};
}

std::vector<ScoredIdentity> FaceRecognitionPipeline::rank(const Embedding& probe,
                                                          const std::vector<FaceIdentity>& identities) const {
    std::vector<ScoredIdentity> ranked;
    ranked.reserve(identities.size());
    for (const auto& identity : identities) {
        std::vector<Embedding> embeddings;
        embeddings.reserve(identity.samples.size());
        for (const auto& sample : identity.samples) embeddings.push_back(sample.embedding);
        // An identity whose centroid comes out empty is skipped, so embeddings.front() below is
        // only reached once a centroid exists.
        const auto centroid = centroidEmbedding(embeddings);
        if (!centroid) continue;

        // The largest sample similarity, compared as "is the next one larger".
        float best = cosineSimilarity(probe, embeddings.front());
        for (std::size_t i = 1; i < embeddings.size(); ++i) {
            const float similarity = cosineSimilarity(probe, embeddings[i]);
            // A NaN similarity never replaces best. For similarities 0.6, NaN and 0.8, best ends
            // at 0.8.
            if (best < similarity) best = similarity;
        }
        ranked.push_back({identity, cosineSimilarity(probe, *centroid), best});
    }
    // A similarity that is not a number ranks below every number, so the order
    // stays a strict weak ordering.
    const auto key = [](const ScoredIdentity& entry) {
        // Mapping NaN to minus infinity puts those identities last instead of breaking the sort.
        return std::isnan(entry.centroidSimilarity) ? -INFINITY : entry.centroidSimilarity;
    };
    // Descending by centroid similarity; the stable sort keeps identities with equal scores in
    // their input order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](const ScoredIdentity& a, const ScoredIdentity& b) { return key(a) > key(b); });
    return ranked;
}

std::optional<ScoredIdentity> FaceRecognitionPipeline::bestMatch(const std::vector<ScoredIdentity>& ranked,
                                                                  float threshold) const {
    if (ranked.empty()) return std::nullopt;
    const ScoredIdentity& best = ranked.front();
    // An identity enrolled under another model identifier gives no match, however high it scored.
    if (best.identity.modelIdentifier != embedder_->modelIdentifier()) return std::nullopt;
    // Both scores must reach the threshold, and a NaN score fails the comparison. With threshold
    // 0.5, centroid 0.6 and best sample 0.45, there is no match.
    if (threshold <= best.centroidSimilarity && threshold <= best.maxSampleSimilarity) return best;
    return std::nullopt;
}

}  // namespace orvanta
