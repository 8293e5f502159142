// A FaceAnalyzer that reports scripted faces and records what it was asked.
//
// Faces are scripted for every image (setFaces) or for the next calls only
// (queueFaces, first in first out). A failure can be queued for either step,
// and the analysis step can be told to answer for fewer faces than it got.
//
//   FakeFaceAnalyzer analyzer;
//   analyzer.setFaces({FakeFaceAnalyzer::face({0.25, 0.5, 0.5, 0.25}).withQuality(0.8f).withYaw(0.1f)});
//   auto faces = DetectedFace::detect(image, analyzer);
//   EXPECT_EQ(analyzer.analyzeCalls(), 1);
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/face_analyzer.h"

namespace orvanta::testing {

class FakeFaceAnalyzer : public FaceAnalyzer {
public:
    struct ScriptedFace {
        NormalizedRect normalizedBox;
        std::optional<float> yaw, roll, pitch;
        float quality = 0.8f;
        std::shared_ptr<const FaceLandmarks> landmarks;  // null: an observation without landmarks

        ScriptedFace& withYaw(float value) { yaw = value; return *this; }
        ScriptedFace& withRoll(float value) { roll = value; return *this; }
        ScriptedFace& withPitch(float value) { pitch = value; return *this; }
        ScriptedFace& withQuality(float value) { quality = value; return *this; }
        ScriptedFace& withLandmarks(std::shared_ptr<const FaceLandmarks> value) {
            landmarks = std::move(value);
            return *this;
        }
    };
    static ScriptedFace face(NormalizedRect normalizedBox) {
        ScriptedFace face;
        face.normalizedBox = normalizedBox;
        return face;
    }

    // The faces of every image from now on (after any queued ones).
    void setFaces(std::vector<ScriptedFace> faces);
    // The faces of the next image only; queued scripts are used in order.
    void queueFaces(std::vector<ScriptedFace> faces);
    // The next rectangle (or analysis) request fails with this description.
    void queueDetectionFailure(std::string description);
    void queueAnalysisFailure(std::string description);
    // Answer quality and landmarks for at most this many faces (nothing: all).
    void limitDetails(std::optional<std::size_t> qualities, std::optional<std::size_t> landmarks);

    int detectCalls() const;
    int analyzeCalls() const;
    // The rectangles the last analysis request was given.
    std::vector<FaceRectangle> lastAnalyzedRectangles() const;

    std::vector<FaceRectangle> detectFaceRectangles(const Image& image) override;
    FaceDetails analyzeFaces(const Image& image, const std::vector<FaceRectangle>& faces) override;

private:
    // Remembers which script a rectangle came from.
    struct ScriptState : FaceAnalysisState {
        explicit ScriptState(ScriptedFace face) : face(std::move(face)) {}
        ScriptedFace face;
    };

    mutable std::mutex mutex_;
    std::vector<ScriptedFace> faces_;
    std::deque<std::vector<ScriptedFace>> queued_;
    std::deque<std::string> detectionFailures_;
    std::deque<std::string> analysisFailures_;
    std::optional<std::size_t> qualityLimit_, landmarkLimit_;
    int detectCalls_ = 0;
    int analyzeCalls_ = 0;
    std::vector<FaceRectangle> lastAnalyzed_;
};

}  // namespace orvanta::testing
