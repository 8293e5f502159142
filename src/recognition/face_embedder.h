// The interface every face embedder offers, and the embedder's failures.
//
// An embedder turns an aligned 112 × 112 face into an embedding whose
// direction tells people apart. Its `modelIdentifier` is stored with every
// enrolled identity and must match for an identity to be recognised at all.
//
//   std::shared_ptr<FaceEmbedder> embedder = std::make_shared<SFaceEmbedder>(modelRuntime);
//   Embedding embedding = embedder->embed(alignedFace);   // FaceEmbedderError
#pragma once

#include <stdexcept>
#include <string>

#include "platform/imaging/image.h"
#include "recognition/embedding.h"

namespace orvanta {

// A failure of the embedder; what() is the Korean description shown to the user.
class FaceEmbedderError : public std::exception {
public:
    enum class Case { modelLoadFailed, unexpectedInputSize, unexpectedOutput, pixelBufferCreationFailed };

    static FaceEmbedderError modelLoadFailed(const std::string& reason);
    static FaceEmbedderError unexpectedInputSize(int gotWidth, int gotHeight, int expected);
    static FaceEmbedderError unexpectedOutput(const std::string& reason);
    static FaceEmbedderError pixelBufferCreationFailed();

    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    FaceEmbedderError(Case errorCase, std::string description)
        : case_(errorCase), description_(std::move(description)) {}

    Case case_;
    std::string description_;
};

class FaceEmbedder {
public:
    virtual ~FaceEmbedder() = default;

    // Human-readable model name.
    virtual std::string name() const = 0;
    // Stored with enrolled identities and compared when matching.
    virtual std::string modelIdentifier() const = 0;
    // Length of the embeddings it produces.
    virtual int embeddingDimension() const = 0;
    // Whether it expects an aligned crop.
    virtual bool requiresAlignment() const = 0;
    // The embedding of `image`; synchronous, callable from any thread.
    virtual Embedding embed(const Image& image) const = 0;
};

}  // namespace orvanta
