// OpenCvModelRuntime: ONNX models through cv::dnn, one forward pass at a time
// per loaded network.
#include "platform/linux/model/opencv_model_runtime.h"

#include <mutex>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/model/recycling_input_pool.h"

namespace orvanta {

namespace {

// OpenCV's short message ("Requested layer … not found") rather than its
// multi-line what() with file and function names.
std::string describe(const cv::Exception& error) {
    return error.err.empty() ? std::string(error.what()) : error.err;
}

std::vector<float> flattened(const cv::Mat& output) {
    cv::Mat values = output;
    if (values.depth() != CV_32F) output.convertTo(values, CV_32F);
    if (!values.isContinuous()) values = values.clone();
    const auto* begin = values.ptr<float>();
    return std::vector<float>(begin, begin + values.total() * values.channels());
}

class OpenCvLoadedModel final : public LoadedModel {
public:
    explicit OpenCvLoadedModel(cv::dnn::Net net)
        : net_(std::move(net)), outputNames_(net_.getUnconnectedOutLayersNames()) {}

    ModelOutputs predict(const std::string& inputName, const cv::Mat& bgra) override {
        const cv::Mat input = rgbInputTensor(bgra);
        ModelOutputs outputs;
        try {
            // One cv::dnn::Net keeps its blobs between calls: a forward pass
            // must not overlap another on the same network.
            std::lock_guard lock(mutex_);
            std::vector<cv::Mat> results;
            net_.setInput(input, inputName);
            net_.forward(results, outputNames_);
            for (std::size_t i = 0; i < results.size() && i < outputNames_.size(); ++i) {
                outputs.emplace(outputNames_[i], flattened(results[i]));
            }
        } catch (const cv::Exception& error) {
            throw ModelRuntimeError(describe(error));
        }
        return outputs;
    }

private:
    std::mutex mutex_;
    cv::dnn::Net net_;
    std::vector<std::string> outputNames_;
};

}  // namespace

OpenCvModelRuntime::OpenCvModelRuntime(const AppPaths& paths) : paths_(paths) {}

std::optional<std::filesystem::path> OpenCvModelRuntime::locateResource(const std::string& relativePath) const {
    return paths_.resource(relativePath);
}

std::shared_ptr<LoadedModel> OpenCvModelRuntime::doLoadModel(const std::filesystem::path& file) {
    cv::dnn::Net net;
    try {
        net = cv::dnn::readNetFromONNX(file.string());
    } catch (const cv::Exception& error) {
        throw ModelRuntimeError(describe(error));
    }
    if (net.empty()) throw ModelRuntimeError("the model in " + file.string() + " has no layers");
    // Every unit the runtime may use: on these machines that is the processor.
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return std::make_shared<OpenCvLoadedModel>(std::move(net));
}

std::shared_ptr<ModelInputPool> OpenCvModelRuntime::makeInputPool(int width, int height) {
    return RecyclingInputPool::make(width, height);
}

cv::Mat rgbInputTensor(const cv::Mat& bgra) {
    if (bgra.type() != CV_8UC4) throw ModelRuntimeError("model input must be an 8-bit BGRA image");
    cv::Mat rgb;
    cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
    return cv::dnn::blobFromImage(rgb, 1.0, cv::Size(), cv::Scalar(), /*swapRB=*/false, /*crop=*/false, CV_32F);
}

}  // namespace orvanta
