// Equality of enrolled identities and their samples.
#include "recognition/face_identity.h"

#include "recognition/canonical_text.h"

namespace orvanta {

namespace {

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEquivalent(*a, *b);
}

}  // namespace

bool operator==(const FaceSample& a, const FaceSample& b) {
    if (a.embedding.size() != b.embedding.size()) return false;
    for (std::size_t i = 0; i < a.embedding.size(); ++i) {
        if (!(a.embedding[i] == b.embedding[i])) return false;
    }
    return sameText(a.pose, b.pose) && a.capturedAt.secondsSinceReference == b.capturedAt.secondsSinceReference &&
           a.quality == b.quality;
}

bool operator==(const FaceIdentity& a, const FaceIdentity& b) {
    return a.id == b.id && canonicallyEquivalent(a.name, b.name) && a.samples == b.samples &&
           canonicallyEquivalent(a.modelIdentifier, b.modelIdentifier) &&
           a.embeddingDimension == b.embeddingDimension &&
           a.createdAt.secondsSinceReference == b.createdAt.secondsSinceReference && a.isEnabled == b.isEnabled;
}

}  // namespace orvanta
