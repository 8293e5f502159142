// Shared pieces of the enrollment tests: a controller in the test environment
// (virtual time, the captured log) with recorded haptics, and scripted frame
// analyses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "enrollment/enrollment_controller.h"
#include "support/fakes/fake_haptics.h"
#include "support/test_environment.h"

namespace orvanta::testing {

// A centred face 0.3 wide.
inline constexpr NormalizedRect centredBox{0.35, 0.35, 0.3, 0.3};

// A scripted analysis: a face in `box` with the given angles and quality,
// carrying a recognition when `recognized`.
inline EnrollmentFrameAnalysis scriptedAnalysis(std::optional<double> yaw, std::optional<double> pitch,
                                                std::optional<float> quality = 0.8f, bool recognized = true,
                                                NormalizedRect box = centredBox) {
    DetectedFace face;
    face.normalizedBoundingBox = box;
    face.quality = quality;
    if (yaw) face.yaw = static_cast<float>(*yaw);
    if (pitch) face.pitch = static_cast<float>(*pitch);
    EnrollmentFrameAnalysis analysis;
    analysis.face = face;
    if (yaw && pitch) analysis.pose = FaceMeasure{static_cast<float>(*yaw), static_cast<float>(*pitch)};
    if (recognized && analysis.pose) {
        FaceRecognitionResult recognition;
        recognition.embedding = Embedding(128, 0.0f);
        recognition.embedding[0] = 1.0f;
        recognition.quality = quality;
        recognition.face = face;
        analysis.recognition = recognition;
    }
    return analysis;
}

inline EnrollmentFrameAnalysis noFace() { return {}; }

class EnrollmentControllerTest : protected TestEnvironment, public ::testing::Test {
protected:
    // Positions with 8 still frames at (yaw, pitch) and leaves the controller scanning.
    void positionAt(double yaw, double pitch) {
        if (controller->phase().get() != EnrollmentController::Phase::positioning) controller->startPositioning();
        for (int i = 0; i < 8; ++i) controller->handlePositioningFrame(scriptedAnalysis(yaw, pitch));
        ASSERT_EQ(controller->phase().get(), EnrollmentController::Phase::scanning);
    }
    // A scanning frame `delay` after the previous one.
    void scanAfter(Duration delay, const EnrollmentFrameAnalysis& analysis) {
        runtime.ui.advance(delay);
        controller->handleScanningFrame(analysis);
    }
    // Marks every tick of the ring.
    void fillWholeRing() {
        for (int k = 0; k < 64; ++k) controller->fillTicks(std::nullopt, k * 5.625);
    }
    bool logged(const std::string& line) {
        const auto lines = log.messages();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> poseLabels() const {
        std::vector<std::string> labels;
        for (const FaceSample& sample : controller->samples().get()) labels.push_back(sample.pose.value_or("?"));
        return labels;
    }

    FakeHaptics haptics;
    std::shared_ptr<EnrollmentController> controller = EnrollmentController::create(haptics);
};

}  // namespace orvanta::testing
