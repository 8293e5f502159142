// Loading a model, marked as a blocking call before it reaches the backend.
#include "platform/model/model_runtime.h"

#include "runtime/scoped_blocking_call.h"

namespace orvanta {

std::shared_ptr<LoadedModel> ModelRuntime::loadModel(const std::filesystem::path& file) {
    ScopedBlockingCall blocking("ModelRuntime::loadModel");
    return doLoadModel(file);
}

}  // namespace orvanta
