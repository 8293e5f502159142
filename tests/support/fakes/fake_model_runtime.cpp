// FakeModelRuntime: scripted outputs and failures, recorded predictions.
#include "support/fakes/fake_model_runtime.h"

#include "platform/model/recycling_input_pool.h"

namespace orvanta::testing {

// The model doLoadModel hands out; it holds a reference to its runtime, so the runtime must
// outlive it, and it reads outputs and predictFailure on each call, so a test may change them
// after loading.
class FakeLoadedModel final : public LoadedModel {
public:
    explicit FakeLoadedModel(FakeModelRuntime& runtime) : runtime_(runtime) {}

    ModelOutputs predict(const std::string& inputName, const cv::Mat& bgra) override {
        std::lock_guard lock(runtime_.mutex_);
        // Recorded before the failure check, so a failed prediction still shows in predictions();
        // clone() keeps a deep copy that the caller's later writes cannot change.
        runtime_.predictions_.push_back({inputName, bgra.clone()});
        if (runtime_.predictFailure) throw ModelRuntimeError(*runtime_.predictFailure);
        return runtime_.outputs;
    }

private:
    FakeModelRuntime& runtime_;
};

namespace {

// Backs takeFails: a pool whose take() never hands out a buffer.
class FailingPool final : public ModelInputPool {
public:
    std::optional<ModelInputBuffer> take() override { return std::nullopt; }
};

}  // namespace

std::optional<std::filesystem::path> FakeModelRuntime::locateResource(const std::string& relativePath) const {
    if (!resourceFolder) return std::nullopt;
    return *resourceFolder / relativePath;
}

std::shared_ptr<LoadedModel> FakeModelRuntime::doLoadModel(const std::filesystem::path& file) {
    {
        // Recorded before the loadFailure check, so failed loads appear in loadedFiles() too; the
        // lock is released before the throw.
        std::lock_guard lock(mutex_);
        loaded_.push_back(file);
    }
    if (loadFailure) throw ModelRuntimeError(*loadFailure);
    return std::make_shared<FakeLoadedModel>(*this);
}

std::shared_ptr<ModelInputPool> FakeModelRuntime::makeInputPool(int width, int height) {
    // Checked before takeFails, so with both set the caller gets nullptr.
    if (poolUnavailable) return nullptr;
    if (takeFails) return std::make_shared<FailingPool>();
    return RecyclingInputPool::make(width, height);
}

std::vector<std::filesystem::path> FakeModelRuntime::loadedFiles() const {
    // Copies taken under the lock, so a test can read while another thread loads or predicts.
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::vector<FakeModelRuntime::Prediction> FakeModelRuntime::predictions() const {
    std::lock_guard lock(mutex_);
    return predictions_;
}

}  // namespace orvanta::testing
