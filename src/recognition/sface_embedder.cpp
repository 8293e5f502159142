// SFaceEmbedder: model loading and one embedding per aligned face.
#include "recognition/sface_embedder.h"

namespace orvanta {

SFaceEmbedder::SFaceEmbedder(ModelRuntime& runtime) {
    const auto file = runtime.locateResource(resourcePath);
    // The text names the file the user has to put in place, so it names the
    // ONNX model among the resources, not a compiled model in a bundle.
    if (!file) throw FaceEmbedderError::modelLoadFailed(std::string(resourcePath) + " not found in the app resources");
    try {
        model_ = runtime.loadModel(*file);
    } catch (const ModelRuntimeError& error) {
        throw FaceEmbedderError::modelLoadFailed(std::string("SFace: ") + error.what());
    }
    inputPool_ = runtime.makeInputPool(inputSide, inputSide);
    if (!inputPool_) throw FaceEmbedderError::pixelBufferCreationFailed();
}

Embedding SFaceEmbedder::embed(const Image& image) const {
    if (image.width() != inputSide || image.height() != inputSide) {
        throw FaceEmbedderError::unexpectedInputSize(image.width(), image.height(), inputSide);
    }
    auto buffer = inputPool_->take();
    if (!buffer) throw FaceEmbedderError::pixelBufferCreationFailed();
    cv::Mat& pixels = buffer->pixels();
    if (pixels.type() != CV_8UC4 || pixels.cols != inputSide || pixels.rows != inputSide) {
        throw FaceEmbedderError::pixelBufferCreationFailed();
    }
    // Every pixel is written, transparent ones included (as premultiplied
    // black), so nothing of the face embedded before shows through.
    image.mat().copyTo(pixels);

    const ModelOutputs outputs = model_->predict(inputName, pixels);
    const auto output = outputs.find(outputName);
    if (output == outputs.end()) throw FaceEmbedderError::unexpectedOutput("no 'embedding' output");
    if (output->second.size() != static_cast<std::size_t>(outputLength)) {
        throw FaceEmbedderError::unexpectedOutput("expected " + std::to_string(outputLength) + " floats, got " +
                                                  std::to_string(output->second.size()));
    }
    return l2Normalized(output->second);
}

}  // namespace orvanta
