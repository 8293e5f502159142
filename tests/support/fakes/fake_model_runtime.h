// A scriptable ModelRuntime for the failures the real one cannot be made to
// show (no input pool, a pool that cannot hand out a buffer) and for recording
// what a model was given.
//
//   FakeModelRuntime runtime;
//   runtime.outputs = {{"embedding", std::vector<float>(128, 1.0f)}};
//   runtime.poolUnavailable = true;            // makeInputPool() gives nullptr
//   SFaceEmbedder embedder(runtime);           // throws pixelBufferCreationFailed
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/model_runtime.h"

namespace orvanta::testing {

class FakeModelRuntime final : public ModelRuntime {
public:
    struct Prediction {
        std::string inputName;
        cv::Mat pixels;  // a copy of what the model was given
    };

    // Where locateResource() finds every resource; nothing means none is found.
    std::optional<std::filesystem::path> resourceFolder = std::filesystem::path("/fake/resources");
    // When set, loadModel() throws ModelRuntimeError with this text.
    std::optional<std::string> loadFailure;
    bool poolUnavailable = false;
    bool takeFails = false;
    // What every prediction returns, unless predictFailure is set.
    ModelOutputs outputs;
    std::optional<std::string> predictFailure;

    std::optional<std::filesystem::path> locateResource(const std::string& relativePath) const override;
    std::shared_ptr<ModelInputPool> makeInputPool(int width, int height) override;

    std::vector<std::filesystem::path> loadedFiles() const;
    std::vector<Prediction> predictions() const;

private:
    friend class FakeLoadedModel;
    std::shared_ptr<LoadedModel> doLoadModel(const std::filesystem::path& file) override;

    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> loaded_;
    std::vector<Prediction> predictions_;
};

}  // namespace orvanta::testing
