// The machine-learning runtime that runs the face-recognition model.
//
// The embedder needs four things from it: find the model among the
// application's resources, load it once, hand out 8-bit BGRA input buffers from
// a pool instead of allocating one per frame, and run a prediction whose
// outputs it reads by name. The Linux backend (platform/linux/model) runs ONNX
// models with OpenCV's DNN module; tests use that same backend on small models
// generated at build time, and a fake where a failure cannot be provoked.
//
//   ModelRuntime& runtime = ...;                   // handed to the embedder's constructor
//   std::optional<std::filesystem::path> file = runtime.locateResource("models/SFace.onnx");
//   std::shared_ptr<LoadedModel> model = runtime.loadModel(*file);       // ModelRuntimeError
//   std::shared_ptr<ModelInputPool> pool = runtime.makeInputPool(112, 112);
//   std::optional<ModelInputBuffer> buffer = pool->take();
//   face.mat().copyTo(buffer->pixels());
//   ModelOutputs outputs = model->predict("input_image", buffer->pixels());
//   auto embedding = outputs.find("embedding");
//
// A loaded model may be asked to predict from several threads at once.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace orvanta {

// A failure of the runtime itself (a model it cannot read, a prediction that
// fails); what() is the runtime's own description.
class ModelRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every output of one prediction, by output name, its values flattened in
// index order as 32-bit floats.
using ModelOutputs = std::map<std::string, std::vector<float>>;

// One input buffer taken from a pool: a width × height CV_8UC4 (BGRA) matrix
// that goes back to its pool when the buffer is destroyed. A buffer that comes
// back keeps its old pixels, so whoever fills it writes every pixel.
class ModelInputBuffer {
public:
    using GiveBack = std::function<void(cv::Mat)>;

    ModelInputBuffer(cv::Mat pixels, GiveBack giveBack)
        : pixels_(std::move(pixels)), giveBack_(std::move(giveBack)) {}
    ~ModelInputBuffer() {
        if (giveBack_) giveBack_(std::move(pixels_));
    }
    ModelInputBuffer(ModelInputBuffer&& other) noexcept
        : pixels_(std::move(other.pixels_)), giveBack_(std::exchange(other.giveBack_, nullptr)) {}
    ModelInputBuffer& operator=(ModelInputBuffer&&) = delete;
    ModelInputBuffer(const ModelInputBuffer&) = delete;
    ModelInputBuffer& operator=(const ModelInputBuffer&) = delete;

    cv::Mat& pixels() { return pixels_; }
    const cv::Mat& pixels() const { return pixels_; }

private:
    cv::Mat pixels_;
    GiveBack giveBack_;
};

// Hands out input buffers of one size; safe to use from several threads.
class ModelInputPool {
public:
    virtual ~ModelInputPool() = default;
    // A buffer for one prediction, or nothing when none can be made.
    virtual std::optional<ModelInputBuffer> take() = 0;
};

// A model loaded into memory.
class LoadedModel {
public:
    virtual ~LoadedModel() = default;
    // Runs the model with `bgra` (CV_8UC4) as the input named `inputName` and
    // returns every output. Throws ModelRuntimeError when the runtime fails.
    virtual ModelOutputs predict(const std::string& inputName, const cv::Mat& bgra) = 0;
};

class ModelRuntime {
public:
    virtual ~ModelRuntime() = default;

    // The file of the resource at `relativePath` (such as "models/SFace.onnx")
    // among the application's resources, or nothing when there is none.
    virtual std::optional<std::filesystem::path> locateResource(const std::string& relativePath) const = 0;
    // Loads the model in `file` with every compute unit the runtime may use.
    // Throws ModelRuntimeError when it cannot be loaded. A blocking call
    // (runtime/scoped_blocking_call.h), marked here for every backend: the
    // model is read from disk and prepared.
    std::shared_ptr<LoadedModel> loadModel(const std::filesystem::path& file);
    // A pool of width × height BGRA input buffers, or nullptr when none can be made.
    virtual std::shared_ptr<ModelInputPool> makeInputPool(int width, int height) = 0;

protected:
    virtual std::shared_ptr<LoadedModel> doLoadModel(const std::filesystem::path& file) = 0;
};

}  // namespace orvanta
