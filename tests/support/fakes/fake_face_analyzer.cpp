// The scripted face analyzer for tests.
#include "support/fakes/fake_face_analyzer.h"

#include <algorithm>

namespace orvanta::testing {

void FakeFaceAnalyzer::setFaces(std::vector<ScriptedFace> faces) {
    std::lock_guard lock(mutex_);
    faces_ = std::move(faces);
}

void FakeFaceAnalyzer::queueFaces(std::vector<ScriptedFace> faces) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(faces));
}

void FakeFaceAnalyzer::queueDetectionFailure(std::string description) {
    std::lock_guard lock(mutex_);
    detectionFailures_.push_back(std::move(description));
}

void FakeFaceAnalyzer::queueAnalysisFailure(std::string description) {
    std::lock_guard lock(mutex_);
    analysisFailures_.push_back(std::move(description));
}

// An empty optional means no limit for that kind of detail.
void FakeFaceAnalyzer::limitDetails(std::optional<std::size_t> qualities, std::optional<std::size_t> landmarks) {
    std::lock_guard lock(mutex_);
    qualityLimit_ = qualities;
    landmarkLimit_ = landmarks;
}

int FakeFaceAnalyzer::detectCalls() const {
    std::lock_guard lock(mutex_);
    return detectCalls_;
}

int FakeFaceAnalyzer::analyzeCalls() const {
    std::lock_guard lock(mutex_);
    return analyzeCalls_;
}

std::vector<FaceRectangle> FakeFaceAnalyzer::lastAnalyzedRectangles() const {
    std::lock_guard lock(mutex_);
    return lastAnalyzed_;
}

// A queued failure is taken before any faces, so a failing call uses up no queued script. A queued
// script wins over setFaces for this call only. Each rectangle carries its own ScriptState copy of
// the script, which analyzeFaces later uses to find that face's quality and landmarks.
std::vector<FaceRectangle> FakeFaceAnalyzer::detectFaceRectangles(const Image&) {
    std::lock_guard lock(mutex_);
    ++detectCalls_;
    if (!detectionFailures_.empty()) {
        const std::string description = std::move(detectionFailures_.front());
        detectionFailures_.pop_front();
        throw FaceAnalysisError(description);
    }
    // The standing script is copied rather than moved, so every later call without a queued script
    // still sees it.
    std::vector<ScriptedFace> faces = faces_;
    if (!queued_.empty()) {
        faces = std::move(queued_.front());
        queued_.pop_front();
    }
    std::vector<FaceRectangle> rectangles;
    for (const ScriptedFace& face : faces)
        rectangles.push_back({face.normalizedBox, face.yaw, face.roll, face.pitch, std::make_shared<ScriptState>(face)});
    return rectangles;
}

// The rectangles are recorded before the failure check, so lastAnalyzedRectangles also shows what
// a failing call was given. For example, with three faces, a quality limit of 1 and no landmark
// limit, the call answers one quality and three landmark entries.
FaceDetails FakeFaceAnalyzer::analyzeFaces(const Image&, const std::vector<FaceRectangle>& faces) {
    std::lock_guard lock(mutex_);
    ++analyzeCalls_;
    lastAnalyzed_ = faces;
    if (!analysisFailures_.empty()) {
        const std::string description = std::move(analysisFailures_.front());
        analysisFailures_.pop_front();
        throw FaceAnalysisError(description);
    }
    FaceDetails details;
    const std::size_t qualities = std::min(faces.size(), qualityLimit_.value_or(faces.size()));
    const std::size_t landmarks = std::min(faces.size(), landmarkLimit_.value_or(faces.size()));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // A rectangle with no backend state, or with state of another type, gets quality 0 and
        // null landmarks instead of an error.
        const auto* script = dynamic_cast<const ScriptState*>(faces[i].backendState.get());
        if (i < qualities) details.captureQualities.push_back(script ? script->face.quality : 0.0f);
        if (i < landmarks) details.landmarks.push_back(script ? script->face.landmarks : nullptr);
    }
    return details;
}

}  // namespace orvanta::testing
