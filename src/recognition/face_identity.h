// An enrolled identity: a named set of face samples taken during enrollment.
//
// Plain values. The store gives a new identity a random id, the current date,
// isEnabled true, embeddingDimension 128 and the embedder's model identifier;
// the id never changes afterwards. Samples are kept in the order in which the
// enrollment recorded them. Their JSON form (the face file's plaintext) is in
// face_identity_json.h.
//
// Names and embeddings are what the face file seals, so a value overwrites
// them with zeros when it is dropped or assigned over, as SecureBytes does
// for the password; copies and moves behave as for any plain value.
//
//   FaceSample sample{embedding, "front", now, 0.8f};
//   FaceIdentity me{Uuid::v4(bytes), "나", {sample}, "sface-2021dec", 128, now, true};
//   if (edited != stored) save(edited);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recognition/embedding.h"
#include "recognition/uuid.h"
#include "runtime/clock.h"

namespace orvanta {

struct FaceSample {
    // As the embedder returned it: 128 values of unit length.
    Embedding embedding;
    // The enrollment's direction label ("front"), when given.
    std::optional<std::string> pose;
    Date capturedAt;
    // The face's capture quality, when the detector gave one.
    std::optional<float> quality;

    FaceSample() = default;
    FaceSample(Embedding embedding, std::optional<std::string> pose = std::nullopt, Date capturedAt = {},
               std::optional<float> quality = std::nullopt);
    FaceSample(const FaceSample&) = default;
    FaceSample(FaceSample&&) noexcept = default;
    FaceSample& operator=(const FaceSample& other);
    FaceSample& operator=(FaceSample&& other) noexcept;
    ~FaceSample();
};

struct FaceIdentity {
    Uuid id;
    // Display name; "나" for the user's own identity.
    std::string name;
    std::vector<FaceSample> samples;
    // The embedder's model identifier when the samples were taken.
    std::string modelIdentifier;
    // The embedding length at enrollment; ranking uses the embeddings' own lengths.
    int embeddingDimension = 0;
    Date createdAt;
    // Whether the identity takes part in matching.
    bool isEnabled = true;

    FaceIdentity() = default;
    FaceIdentity(Uuid id, std::string name, std::vector<FaceSample> samples, std::string modelIdentifier,
                 int embeddingDimension, Date createdAt, bool isEnabled = true);
    FaceIdentity(const FaceIdentity&) = default;
    FaceIdentity(FaceIdentity&&) noexcept = default;
    FaceIdentity& operator=(const FaceIdentity& other);
    FaceIdentity& operator=(FaceIdentity&& other) noexcept;
    ~FaceIdentity();
};

// Embeddings equal element by element as 32-bit floats (so a NaN makes two
// samples unequal), poses both absent or canonically equivalent, the same
// capture instant, qualities both absent or equal.
bool operator==(const FaceSample& a, const FaceSample& b);
// Field by field in declaration order, stopping at the first difference;
// texts by canonical equivalence.
bool operator==(const FaceIdentity& a, const FaceIdentity& b);

}  // namespace orvanta
