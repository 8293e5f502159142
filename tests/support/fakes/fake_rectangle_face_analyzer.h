// A FakeFaceAnalyzer that also answers rectangle detection from a script.
//
//   FakeRectangleFaceAnalyzer analyzer;
//   analyzer.setRectangles({{{0.25, 0.1, 0.5, 0.8}, 0.9f}});   // normalised, origin bottom left
//   analyzer.queueRectangleFailure("no memory");               // the next request fails
//   auto found = DeviceRectangleDetector::detect(image, faceBox, analyzer);
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fakes/fake_face_analyzer.h"

namespace orvanta::testing {

class FakeRectangleFaceAnalyzer : public FakeFaceAnalyzer {
public:
    // The rectangles of every request from now on, in the order given.
    void setRectangles(std::vector<DetectedRectangle> rectangles) {
        std::lock_guard lock(mutex_);
        rectangles_ = std::move(rectangles);
    }
    // The next request throws FaceAnalysisError with this description.
    void queueRectangleFailure(std::string description) {
        std::lock_guard lock(mutex_);
        failures_.push_back(std::move(description));
    }
    int rectangleCalls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::optional<RectangleDetectionRequest> lastRectangleRequest() const {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

    std::vector<DetectedRectangle> detectRectangles(const Image&, const RectangleDetectionRequest& request) override {
        std::lock_guard lock(mutex_);
        ++calls_;
        lastRequest_ = request;
        if (!failures_.empty()) {
            std::string description = std::move(failures_.front());
            failures_.pop_front();
            throw FaceAnalysisError(description);
        }
        return rectangles_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<DetectedRectangle> rectangles_;
    std::deque<std::string> failures_;
    int calls_ = 0;
    std::optional<RectangleDetectionRequest> lastRequest_;
};

}  // namespace orvanta::testing
