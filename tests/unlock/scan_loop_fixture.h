// What the scan-loop tests run the loop on: a host that records what the loop
// writes, a script of frame analyses answered in order on the background
// thread, enrolled identities in the shared store and a driver that hands
// one new camera frame at a time to the loop on virtual time.
//
//   ScanLoopFixture: start(setup) → feed(recognized(box, matching)) → outcome()
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/secure_bytes.h"
#include "recognition/face_embedder.h"
#include "runtime/executor.h"
#include "runtime/task.h"
#include "security/face_enrollment_store.h"
#include "security/face_fixtures.h"
#include "security/secure_credential_manager.h"
#include "support/fakes/fake_overlay_panels.h"
#include "support/fakes/fake_power_activity.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"
#include "unlock/flash_probe.h"
#include "unlock/lock_monitor.h"
#include "unlock/scan_loop.h"
#include "unlock/unlock_hud.h"

namespace orvanta::testing {

// Records everything the loop writes; the generation, the frame, the
// threshold and the typing step's answer are the test's; the lock state is
// the session's, as the coordinator's lock monitor asks it.
class RecordingScanHost final : public ScanLoopHost {
public:
    explicit RecordingScanHost(SessionEvents& session) : session_(session) {}

    std::int64_t scanGeneration() const override { return generation; }
    std::optional<CameraFrame> currentFrame() const override { return frame; }
    float effectiveMatchThreshold() const override {
        ++thresholdReads;
        return threshold;
    }
    void setScanLatestSimilarity(std::optional<float> similarity) override { similarities.push_back(similarity); }
    void setLastOutcome(std::optional<std::string> outcome) override { outcomes.push_back(std::move(outcome)); }
    void setStatusMessage(std::string message) override { statusMessages.push_back(std::move(message)); }
    bool sessionScreenIsLocked() const override { return askSessionScreenIsLocked(session_); }
    Task<bool> injectPassword(std::int64_t scanGeneration) override {
        injections.push_back(scanGeneration);
        return answerAfter(injectionTime, injectionAnswer);
    }

    std::int64_t generation = 7;
    std::optional<CameraFrame> frame;
    float threshold = 0.62f;
    bool injectionAnswer = true;
    // How long the typing step takes.
    Duration injectionTime = std::chrono::milliseconds(300);

    mutable int thresholdReads = 0;
    std::vector<std::optional<float>> similarities;
    std::vector<std::optional<std::string>> outcomes;
    std::vector<std::string> statusMessages;
    std::vector<std::int64_t> injections;

private:
    static Task<bool> answerAfter(Duration delay, bool answer) {
        co_await sleepFor(delay);
        co_return answer;
    }

    SessionEvents& session_;
};

// The analyses the loop gets, in order, and what it asked with.
class ScriptedAnalyses {
public:
    void push(FrameAnalysis analysis) {
        std::lock_guard lock(mutex_);
        script_.push_back(std::move(analysis));
    }
    // Called by the loop's background job.
    FrameAnalysis next(const CameraFrame& frame, const std::optional<NormalizedRect>& trackedBox) {
        std::lock_guard lock(mutex_);
        askedFrames_.push_back(frame.id());
        askedBoxes_.push_back(trackedBox);
        if (script_.empty()) {
            ADD_FAILURE() << "the loop analysed frame " << frame.id() << " beyond the script";
            return FrameAnalysis::noFace();
        }
        FrameAnalysis analysis = std::move(script_.front());
        script_.pop_front();
        return analysis;
    }
    std::vector<std::uint64_t> askedFrames() const {
        std::lock_guard lock(mutex_);
        return askedFrames_;
    }
    std::vector<std::optional<NormalizedRect>> askedBoxes() const {
        std::lock_guard lock(mutex_);
        return askedBoxes_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<FrameAnalysis> script_;
    std::vector<std::uint64_t> askedFrames_;
    std::vector<std::optional<NormalizedRect>> askedBoxes_;
};

// A unit embedding along axis `axis` of 128; axis 0 is the enrolled face.
inline Embedding axisEmbedding(int axis) {
    Embedding embedding(128, 0.0f);
    embedding[static_cast<std::size_t>(axis)] = 1.0f;
    return embedding;
}

class ScanLoopFixture : public ::testing::Test {
protected:
    // The shared indicator and flash probe live for the rest of the test
    // program, so the panels and power activity they are made from must too.
    static FakeOverlayPanelFactory& panels() {
        static FakeOverlayPanelFactory instance;
        return instance;
    }
    static FakePowerActivity& power() {
        static FakePowerActivity instance;
        return instance;
    }

    ScanLoopFixture()
        : sharedUi(env.services().setOverlayPanels(panels()).setPowerActivity(power())),
          host(std::make_shared<RecordingScanHost>(env.sessionEvents)),
          script(std::make_shared<ScriptedAnalyses>()),
          pipeline(std::make_shared<FaceRecognitionPipeline>(std::make_shared<StubEmbedder>(), RecognitionModel::sface)) {
        UnlockHUD::shared().showScanning();
    }
    ~ScanLoopFixture() override {
        if (handle.isValid()) handle.cancel();
        UnlockHUD::shared().hide();
        FlashProbe::shared().off();
    }

    // Enrolls "나" with samples along axis 0 in the shared store.
    void enrollMe() {
        SecureCredentialManager::setSessionKey(SecureBytes(32, 0x42));
        std::vector<FaceSample> samples{FaceSample(axisEmbedding(0)), FaceSample(axisEmbedding(0))};
        ASSERT_TRUE(FaceEnrollmentStore::shared()->upsertIdentity(std::nullopt, "나", samples, StubEmbedder()));
    }

    ScanLoopSetup setup(bool enhancedLiveness = false) {
        return ScanLoopSetup{pipeline, enhancedLiveness,
                             [script = script](const CameraFrame& frame, const std::optional<NormalizedRect>& box) {
                                 return script->next(frame, box);
                             }};
    }

    // Starts the loop of generation 7 with a deadline `window` away.
    void start(ScanLoopSetup s, bool unlock = false, Duration window = std::chrono::seconds(30)) {
        spawnLoop(std::move(s), env.runtime.ui.wallNow() + window, unlock);
    }
    void spawnLoop(ScanLoopSetup s, Date deadline, bool unlock) {
        handle = spawn(collect(result, host, std::move(s), deadline, unlock, host->generation));
        env.runtime.ui.runUntilIdle();
    }

    // Publishes a new camera frame captured now.
    void publishFrame() {
        ++frameCounter;
        host->frame = CameraFrame(frameCounter, Image::filled(4, 4, {0, 0, 0, 255}), nullptr, env.runtime.ui.now());
    }
    // Publishes a new frame whose analysis is `analysis` and lets the loop
    // take it, analyse it and decide on it.
    void feed(FrameAnalysis analysis) {
        takeFrame(std::move(analysis));
        runAnalysis();
    }
    // Publishes a new frame whose analysis is `analysis` and lets the loop
    // take it (within one poll); the analysis waits for runAnalysis.
    void takeFrame(FrameAnalysis analysis) {
        script->push(std::move(analysis));
        publishFrame();
        for (int i = 0; i < 10 && env.runtime.background.pending() == 0 && !finished(); ++i) {
            env.runtime.ui.advance(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(finished() || env.runtime.background.pending() == 1u) << "the loop did not take the frame";
    }
    // Runs the pending analysis and the loop's decision on it.
    void runAnalysis() {
        env.runtime.background.runNext();
        env.runtime.ui.runUntilIdle();
    }
    void wait(Duration d) { env.runtime.ui.advance(d); }
    // Moves the clock to `at` (not backwards).
    void waitUntil(ContinuousInstant at) {
        if (at > env.runtime.ui.now()) env.runtime.ui.advance(at - env.runtime.ui.now());
    }
    ContinuousInstant now() const { return env.runtime.ui.now(); }

    bool finished() const { return result->has_value(); }
    std::optional<ScanOutcome> outcome() const { return *result; }

    // A recognized face in `box` with `embedding`, a clean glare sample and
    // the wall clock's now as the liveness frame's time.
    FrameAnalysis::Recognized recognizedValue(NormalizedRect box, const Embedding& embedding) {
        FrameAnalysis::Recognized r;
        r.result.embedding = embedding;
        r.result.alignmentTier = AlignmentTier::fivePoint;
        r.result.quality = 0.8f;
        r.result.face.normalizedBoundingBox = box;
        r.livenessFrame.timestamp = env.runtime.ui.wallNow();
        r.livenessFrame.glare = GlareSample{140, 0, 0};
        return r;
    }
    FrameAnalysis recognized(NormalizedRect box, const Embedding& embedding) {
        return FrameAnalysis::recognized(recognizedValue(box, embedding));
    }
    // My face with a brightness sample.
    FrameAnalysis myFaceLit(FrameLuma::Sample luma) {
        FrameAnalysis::Recognized r = recognizedValue(centreBox, axisEmbedding(0));
        r.luma = luma;
        return FrameAnalysis::recognized(std::move(r));
    }
    // My face with its liveness frame changed by `change`.
    template <class F>
    FrameAnalysis myFaceWith(F change) {
        FrameAnalysis::Recognized r = recognizedValue(centreBox, axisEmbedding(0));
        change(r.livenessFrame);
        return FrameAnalysis::recognized(std::move(r));
    }
    FrameAnalysis myFace() { return recognized(centreBox, axisEmbedding(0)); }
    FrameAnalysis strangerFace() { return recognized(centreBox, axisEmbedding(1)); }

    std::vector<std::string> logLines() { return env.log.messages(); }
    std::size_t countLines(const std::string& line) {
        const auto lines = logLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    static constexpr NormalizedRect centreBox{0.35, 0.3, 0.3, 0.4};

    TestEnvironment env;
    ScopedPlatformServices sharedUi;
    std::shared_ptr<RecordingScanHost> host;
    std::shared_ptr<ScriptedAnalyses> script;
    std::shared_ptr<const FaceRecognitionPipeline> pipeline;
    std::shared_ptr<std::optional<ScanOutcome>> result = std::make_shared<std::optional<ScanOutcome>>();
    TaskHandle handle;
    std::uint64_t frameCounter = 0;

private:
    static Task<void> collect(std::shared_ptr<std::optional<ScanOutcome>> out, std::shared_ptr<ScanLoopHost> host,
                              ScanLoopSetup s, Date deadline, bool unlock, std::int64_t generation) {
        const ScanOutcome outcome = co_await runScanLoop(std::move(host), std::move(s), deadline, unlock, generation);
        *out = outcome;
    }
};

}  // namespace orvanta::testing
