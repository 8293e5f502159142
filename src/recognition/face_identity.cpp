// Equality of enrolled identities and their samples, and the wipe of their
// names and embeddings.
#include "recognition/face_identity.h"

#include <utility>

#include "platform/core/secure_bytes.h"
#include "recognition/canonical_text.h"

namespace orvanta {

namespace {

// The whole storage, not only the used part: a vector or string that shrank
// keeps older values past its end. A short string keeps its characters inside
// the object, and a moved-from one may still hold them there.
void wipe(Embedding& embedding) noexcept { secureZero(embedding.data(), embedding.capacity() * sizeof(float)); }
void wipe(std::string& text) noexcept { secureZero(text.data(), text.capacity()); }

// Two absent texts are equal, one absent is not, and present texts compare by canonical
// equivalence.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEquivalent(*a, *b);
}

}  // namespace

FaceSample::FaceSample(Embedding embedding, std::optional<std::string> pose, Date capturedAt,
                       std::optional<float> quality)
    : embedding(std::move(embedding)), pose(std::move(pose)), capturedAt(capturedAt), quality(quality) {}

FaceSample& FaceSample::operator=(const FaceSample& other) {
    // Without this guard the wipe below would zero the very embedding about to be copied.
    if (this == &other) return *this;
    // The old values are cleared before the assignment can reuse or free their storage.
    wipe(embedding);
    embedding = other.embedding;
    pose = other.pose;
    capturedAt = other.capturedAt;
    quality = other.quality;
    return *this;
}

FaceSample& FaceSample::operator=(FaceSample&& other) noexcept {
    if (this == &other) return *this;
    wipe(embedding);
    // The previous buffer was zeroed above before the moved-in one replaces it.
    embedding = std::move(other.embedding);
    pose = std::move(other.pose);
    capturedAt = other.capturedAt;
    quality = other.quality;
    return *this;
}

// Each destroyed sample clears its embedding storage, including one whose contents were moved out.
FaceSample::~FaceSample() { wipe(embedding); }

FaceIdentity::FaceIdentity(Uuid id, std::string name, std::vector<FaceSample> samples, std::string modelIdentifier,
                           int embeddingDimension, Date createdAt, bool isEnabled)
    : id(id),
      name(std::move(name)),
      samples(std::move(samples)),
      modelIdentifier(std::move(modelIdentifier)),
      embeddingDimension(embeddingDimension),
      createdAt(createdAt),
      isEnabled(isEnabled) {}

FaceIdentity& FaceIdentity::operator=(const FaceIdentity& other) {
    if (this == &other) return *this;
    // Only the name is wiped here; the old sample embeddings are wiped by the FaceSample
    // assignment and destructor as the vector replaces them.
    wipe(name);
    id = other.id;
    name = other.name;
    samples = other.samples;
    modelIdentifier = other.modelIdentifier;
    embeddingDimension = other.embeddingDimension;
    createdAt = other.createdAt;
    isEnabled = other.isEnabled;
    return *this;
}

FaceIdentity& FaceIdentity::operator=(FaceIdentity&& other) noexcept {
    if (this == &other) return *this;
    wipe(name);
    id = other.id;
    name = std::move(other.name);
    samples = std::move(other.samples);
    modelIdentifier = std::move(other.modelIdentifier);
    embeddingDimension = other.embeddingDimension;
    createdAt = other.createdAt;
    isEnabled = other.isEnabled;
    return *this;
}

// Sample embeddings are wiped by each FaceSample's destructor when samples is destroyed.
FaceIdentity::~FaceIdentity() { wipe(name); }

bool operator==(const FaceSample& a, const FaceSample& b) {
    if (a.embedding.size() != b.embedding.size()) return false;
    for (std::size_t i = 0; i < a.embedding.size(); ++i) {
        // With !(==), any NaN component makes the samples unequal, while +0 and −0 still match.
        if (!(a.embedding[i] == b.embedding[i])) return false;
    }
    // Dates compare by secondsSinceReference alone; quality compares as optionals, so absent
    // equals only absent.
    return sameText(a.pose, b.pose) && a.capturedAt.secondsSinceReference == b.capturedAt.secondsSinceReference &&
           a.quality == b.quality;
}

bool operator==(const FaceIdentity& a, const FaceIdentity& b) {
    // id, dimension, creation time and the enabled flag must match exactly, while the name and
    // model identifier accept any canonically equivalent spelling.
    return a.id == b.id && canonicallyEquivalent(a.name, b.name) && a.samples == b.samples &&
           canonicallyEquivalent(a.modelIdentifier, b.modelIdentifier) &&
           a.embeddingDimension == b.embeddingDimension &&
           a.createdAt.secondsSinceReference == b.createdAt.secondsSinceReference && a.isEnabled == b.isEnabled;
}

}  // namespace orvanta
