// One enrolled identity scored against a probe embedding.
//
// Identities are ranked by their centroid similarity; the match rule also asks
// that the single best sample clears the threshold, so one odd sample cannot
// carry an identity whose other samples disagree.
#pragma once

#include "recognition/face_identity.h"

namespace orvanta {

struct ScoredIdentity {
    // A copy of the enrolled identity.
    FaceIdentity identity;
    // Cosine similarity between the probe and the identity's centroid embedding.
    float centroidSimilarity = 0;
    // The largest cosine similarity between the probe and one of its samples.
    float maxSampleSimilarity = 0;
};

}  // namespace orvanta
