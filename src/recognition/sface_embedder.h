// The SFace face-recognition model (OpenCV Zoo, 2021 December) as the
// system's embedder.
//
// Construction finds "models/SFace.onnx" among the application's resources,
// loads it once through the machine-learning runtime and makes a pool of
// 112 × 112 BGRA input buffers; any of these failing is a FaceEmbedderError
// whose description the coordinator shows as its pipeline error. embed() draws
// the aligned face into a pooled buffer, runs the model and returns its
// 128-value "embedding" output scaled to unit length.
//
//   auto embedder = std::make_shared<SFaceEmbedder>(modelRuntime);
//   Embedding e = embedder->embed(aligned112);
#pragma once

#include <memory>

#include "platform/model/model_runtime.h"
#include "recognition/face_embedder.h"

namespace orvanta {

class SFaceEmbedder final : public FaceEmbedder {
public:
    static constexpr int inputSide = 112;
    static constexpr int outputLength = 128;
    static constexpr const char* resourcePath = "models/SFace.onnx";
    static constexpr const char* inputName = "input_image";
    static constexpr const char* outputName = "embedding";

    // Loads the model through `runtime`, which needs to live only as long as the constructor.
    explicit SFaceEmbedder(ModelRuntime& runtime);

    std::string name() const override { return name_; }
    std::string modelIdentifier() const override { return modelIdentifier_; }
    int embeddingDimension() const override { return embeddingDimension_; }
    bool requiresAlignment() const override { return requiresAlignment_; }

    // 128 floats of unit length (all zeros when the model gives all zeros).
    // Throws FaceEmbedderError, or ModelRuntimeError when the prediction fails.
    Embedding embed(const Image& image) const override;

private:
    const std::string name_ = "SFace (OpenCV)";
    const std::string modelIdentifier_ = "sface-2021dec";
    const int embeddingDimension_ = outputLength;
    const bool requiresAlignment_ = true;
    std::shared_ptr<LoadedModel> model_;
    std::shared_ptr<ModelInputPool> inputPool_;
};

}  // namespace orvanta
