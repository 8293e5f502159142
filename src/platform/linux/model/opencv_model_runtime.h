// ModelRuntime on OpenCV's DNN module, for ONNX models.
//
// Resources are found through AppPaths (the source tree's resources/ when the
// program runs from the build tree, else <prefix>/share/orvanta). A model's
// image input is fed as a 1 × 3 × H × W float tensor in RGB order with the raw
// 0…255 channel values (alpha dropped), which is what the OpenCV Zoo's SFace
// model expects; its outputs are read by their names in the ONNX graph.
//
//   OpenCvModelRuntime runtime(paths);
//   auto embedder = std::make_shared<SFaceEmbedder>(runtime);
#pragma once

#include "platform/core/app_paths.h"
#include "platform/model/model_runtime.h"

namespace orvanta {

class OpenCvModelRuntime final : public ModelRuntime {
public:
    // `paths` must outlive the runtime.
    explicit OpenCvModelRuntime(const AppPaths& paths);

    std::optional<std::filesystem::path> locateResource(const std::string& relativePath) const override;
    std::shared_ptr<ModelInputPool> makeInputPool(int width, int height) override;

private:
    std::shared_ptr<LoadedModel> doLoadModel(const std::filesystem::path& file) override;

    const AppPaths& paths_;
};

// The network input for a CV_8UC4 BGRA image: a 1 × 3 × rows × cols CV_32F
// tensor, planes in R, G, B order, values 0…255 as stored (premultiplied
// colour, alpha dropped). Throws ModelRuntimeError for another pixel type.
cv::Mat rgbInputTensor(const cv::Mat& bgra);

}  // namespace orvanta
