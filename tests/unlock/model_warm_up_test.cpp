// The face models' warm-up on a real pool: its steps in order, and how far it
// goes when the application ends during one of them.
#include "unlock/model_warm_up.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "runtime/background_runner.h"

using namespace std::chrono_literals;

namespace orvanta {
namespace {

// Every wait in this file is capped, so a warm-up that stalls fails the test instead of hanging
// it.
constexpr auto boundedWait = 10s;

// Notes each step the warm-up begins; holds the one it is told to hold until released.
class StepGate {
public:
    // `hold` is the zero-based position, in order of arrival, of the step to hold; nullopt holds
    // none.
    explicit StepGate(std::optional<std::size_t> hold) : hold_(hold) {}

    // The step is recorded under the lock and waitForSteps is woken. Then, if this step's index
    // matches hold_, held_ is signalled and the step blocks for up to boundedWait until release().
    // Each promise can be set once, so only one step is ever held.
    void enter(const std::string& step) {
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            steps_.push_back(step);
            index = steps_.size() - 1;
        }
        entered_.notify_all();
        // An empty optional never equals an index, so with no hold every step passes straight
        // through.
        if (hold_ != index) return;
        held_.set_value();
        released_.get_future().wait_for(boundedWait);
    }

    bool waitUntilHeld() { return held_.get_future().wait_for(boundedWait) == std::future_status::ready; }
    void release() { released_.set_value(); }
    bool waitForSteps(std::size_t count) {
        std::unique_lock lock(mutex_);
        return entered_.wait_for(lock, boundedWait, [&] { return steps_.size() >= count; });
    }
    std::vector<std::string> steps() {
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    const std::optional<std::size_t> hold_;
    std::mutex mutex_;
    std::condition_variable entered_;
    std::vector<std::string> steps_;
    std::promise<void> held_;
    std::promise<void> released_;
};

// Both calls return empty results, yet the expected steps show the landmark fit still runs after a
// detection that found no face.
class GatedAnalyzer final : public FaceAnalyzer {
public:
    explicit GatedAnalyzer(StepGate& gate) : gate_(gate) {}
    std::vector<FaceRectangle> detectFaceRectangles(const Image&) override {
        gate_.enter("detection");
        return {};
    }
    FaceDetails analyzeFaces(const Image&, const std::vector<FaceRectangle>&) override {
        gate_.enter("landmark fit");
        return {};
    }

private:
    StepGate& gate_;
};

class GatedEmbedder final : public FaceEmbedder {
public:
    explicit GatedEmbedder(StepGate& gate) : gate_(gate) {}
    std::string name() const override { return "gated"; }
    std::string modelIdentifier() const override { return "sface-2021dec"; }
    int embeddingDimension() const override { return 1; }
    bool requiresAlignment() const override { return true; }
    Embedding embed(const Image&) const override {
        gate_.enter("embedding");
        return {1.0f};
    }

private:
    StepGate& gate_;
};

struct WarmUpCase {
    const char* name;
    bool withPipeline;
    std::optional<std::size_t> endDuringStep;  // the application ends while this step runs
    // The steps expected to have begun, in order. A step after the one running at shutdown must
    // never start.
    std::vector<std::string> stepsRun;
};

std::ostream& operator<<(std::ostream& out, const WarmUpCase& warmUp) { return out << warmUp.name; }

class ModelWarmUpTest : public ::testing::TestWithParam<WarmUpCase> {};

TEST_P(ModelWarmUpTest, RunsItsStepsInOrderAndLeavesTheRestOnceTheRunnerShutsDown) {
    const WarmUpCase& warmUp = GetParam();
    StepGate gate(warmUp.endDuringStep);
    GatedAnalyzer analyzer(gate);
    auto pipeline = warmUp.withPipeline ? std::make_shared<const FaceRecognitionPipeline>(
                                              std::make_shared<GatedEmbedder>(gate), RecognitionModel::sface)
                                        : nullptr;
    // A single worker runs the steps one after another. It is installed as the background runner
    // before the warm-up starts and uninstalled before the pool is destroyed.
    ThreadPoolRunner pool(1);
    installBackgroundRunner(&pool);

    warmUpFaceModels(analyzer, pipeline);
    if (warmUp.endDuringStep) {
        ASSERT_TRUE(gate.waitUntilHeld());
        std::promise<void> stopping;
        // The stop callback fires when shutDown requests stop on the pool's token. shutDown runs
        // on its own thread, so this thread can confirm the shutdown began while the step is still
        // held and only then release it.
        const std::stop_callback onStop(pool.shutdownToken(), [&stopping] { stopping.set_value(); });
        std::thread ending([&pool] { pool.shutDown(); });
        // The step under way ends only after the shutdown has begun.
        EXPECT_EQ(stopping.get_future().wait_for(boundedWait), std::future_status::ready);
        gate.release();
        ending.join();
    } else {
        // Without a stop, the test waits for every expected step before shutting down, so the pool
        // is not stopped while the warm-up is still going.
        EXPECT_TRUE(gate.waitForSteps(warmUp.stepsRun.size()));
        pool.shutDown();
    }
    installBackgroundRunner(nullptr);

    // In the stop cases this shows the steps after the held one were never entered.
    EXPECT_EQ(gate.steps(), warmUp.stepsRun);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ModelWarmUpTest,
    ::testing::Values(
        WarmUpCase{"NotAtAll", true, std::nullopt, {"detection", "landmark fit", "embedding"}},
        WarmUpCase{"NotAtAllWithoutAPipeline", false, std::nullopt, {"detection", "landmark fit"}},
        WarmUpCase{"DuringTheDetection", true, 0, {"detection"}},
        WarmUpCase{"DuringTheLandmarkFit", true, 1, {"detection", "landmark fit"}},
        WarmUpCase{"DuringTheEmbedding", true, 2, {"detection", "landmark fit", "embedding"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta
