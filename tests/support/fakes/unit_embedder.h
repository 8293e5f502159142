// An embedder with the SFace model's identifier that answers the same unit
// vector for every face: every enrolled sample matches every probe.
#pragma once

#include <string>

#include "recognition/face_embedder.h"

namespace orvanta::testing {

class UnitEmbedder final : public FaceEmbedder {
public:
    std::string name() const override { return "unit"; }
    std::string modelIdentifier() const override { return "sface-2021dec"; }
    int embeddingDimension() const override { return 128; }
    bool requiresAlignment() const override { return true; }
    Embedding embed(const Image&) const override {
        Embedding embedding(128, 0.0f);
        embedding[0] = 1.0f;
        return embedding;
    }
};

}  // namespace orvanta::testing
