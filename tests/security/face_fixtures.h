// Enrolled identities and an embedder for the face-store tests.
#pragma once

#include <string>
#include <vector>

#include "recognition/face_embedder.h"
#include "recognition/face_identity.h"

namespace orvanta::testing {

// Only the first two of the 128 values are set, and they sum to one, so sampleWith(0.25f) gives
// 0.25 then 0.75; the capture date and the score are fixed.
inline FaceSample sampleWith(float first, std::optional<std::string> pose = "front") {
    Embedding embedding(128, 0.0f);
    embedding[0] = first;
    embedding[1] = 1.0f - first;
    return FaceSample{embedding, std::move(pose), Date{1000.5}, 0.75f};
}

// Every UUID byte is idByte, so different bytes give different ids; the second sample has no pose,
// and the model identifier and dimension match StubEmbedder's defaults.
inline FaceIdentity identityNamed(const std::string& name, std::uint8_t idByte, bool enabled = true) {
    Uuid::Bytes bytes{};
    bytes.fill(idByte);
    return FaceIdentity{Uuid::v4(bytes), name, {sampleWith(0.25f), sampleWith(0.5f, std::nullopt)},
                        "sface-2021dec", 128, Date{60.0}, enabled};
}

// Carries a model identifier; never asked to embed anything here.
class StubEmbedder final : public FaceEmbedder {
public:
    explicit StubEmbedder(std::string identifier = "sface-2021dec") : identifier_(std::move(identifier)) {}
    std::string name() const override { return "stub"; }
    std::string modelIdentifier() const override { return identifier_; }
    int embeddingDimension() const override { return 128; }
    bool requiresAlignment() const override { return true; }
    // Returns 128 zeros, the dimension this stub reports.
    Embedding embed(const Image&) const override { return Embedding(128, 0.0f); }

private:
    std::string identifier_;
};

}  // namespace orvanta::testing
