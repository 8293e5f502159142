// The unlock scan's liveness path on recorded frames, through the real frame analysis.
#include "scan_replay.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "platform/capture/pixel_buffer.h"
#include "platform/linux/model/opencv_model_runtime.h"
#include "recognition/sface_embedder.h"
#include "support/fakes/fake_app_paths.h"
#include "unlock/frame_analysis.h"

namespace orvanta::testing {

// Members are destroyed in reverse order, so the pipeline goes first and the runtime its embedder
// was built over goes after it.
struct ReplayRecognition::Parts {
    FakeAppPaths paths;
    std::unique_ptr<OpenCvModelRuntime> runtime;
    std::unique_ptr<FaceRecognitionPipeline> pipeline;
};

ReplayRecognition::ReplayRecognition() : parts_(std::make_unique<Parts>()) {
    const std::filesystem::path model{ORVANTA_STANDIN_RECOGNITION_MODEL};
    if (!std::filesystem::exists(model))
        throw std::runtime_error("the stand-in recognition model " + model.string() + " is missing; build the tests");
    // The runtime resolves "models/SFace.onnx" through these paths, so the entry must exist before
    // the runtime is constructed.
    parts_->paths.resources["models/SFace.onnx"] = model;
    parts_->runtime = std::make_unique<OpenCvModelRuntime>(parts_->paths);
    parts_->pipeline = std::make_unique<FaceRecognitionPipeline>(std::make_shared<SFaceEmbedder>(*parts_->runtime),
                                                                 RecognitionModel::sface);
}

// Defaulted here, where Parts is a complete type, which the unique_ptr<Parts> destructor needs.
ReplayRecognition::~ReplayRecognition() = default;

const FaceRecognitionPipeline& ReplayRecognition::pipeline() const { return *parts_->pipeline; }

// With a previous centre at (0.5, 0.5) and width 0.2, and a current centre at (0.6, 0.5) and width
// 0.34, the centres are 0.1 apart but the width ratio is 1.7, which is above 1.6, so the track
// counts as jumped.
bool faceTrackJumped(const NormalizedRect& previous, const NormalizedRect& current) {
    const NormalizedPoint a = previous.centre(), b = current.centre();
    const double distance = std::hypot(b.x - a.x, b.y - a.y);
    // The width is clamped so the ratio never divides by zero; a previous width of almost nothing
    // makes almost any current width count as a jump.
    const double width = previous.width <= 0.0001 ? 0.0001 : previous.width;
    return distance > 0.25 || current.width / width > 1.6 || current.width / width < 0.6;
}

// Always gives a 4-channel BGRA image that the frame owns. A 4-channel input is cloned rather than
// shared, and any other input is converted into a new Mat. The timestamp is left
// default-constructed.
CameraFrame cameraFrameOf(const cv::Mat& picture, std::uint64_t id) {
    cv::Mat bgra;
    if (picture.channels() == 4) {
        bgra = picture.clone();
    } else {
        cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
    }
    auto native = std::make_shared<MatPixelBuffer>(bgra, PixelFormat::bgra32);
    return CameraFrame(id, Image::fromMat(bgra), std::move(native), ContinuousInstant{});
}

ScanReplay::ScanReplay(FaceAnalyzer& analyzer, const FaceRecognitionPipeline& pipeline,
                       const std::vector<ReplayLane>& lanes)
    : faceAnalyzer_(analyzer), pipeline_(pipeline) {
    for (const ReplayLane& lane : lanes) {
        // One analyzer per lane, each with a 2-second window. The providers capture the lane's
        // mode and cues by value, so the lanes vector does not need to outlive the replay.
        auto liveness = std::make_unique<LivenessAnalyzer>(2.0);
        liveness->modeProvider = [mode = lane.mode] { return mode; };
        liveness->enabledCuesProvider = [cues = lane.enabledCues] { return cues; };
        analyzers_.push_back(std::move(liveness));
    }
}

// Resets every lane together and records the reason in the step.
void ScanReplay::resetLiveness(const char* why, Step& step) {
    for (auto& liveness : analyzers_) liveness->reset();
    step.reset = why;
}

ScanReplay::Step ScanReplay::feed(const CameraFrame& frame, Date timestamp) {
    Step step;
    // A single analysis per frame feeds every lane, against the box tracked from earlier frames.
    const FrameAnalysis analysis = analyzeFrame(frame, trackedBox_, pipeline_, faceAnalyzer_, [&] { return timestamp; });
    if (analysis.isNoFace()) {
        ++missedFrames_;
        // The reset fires once, on the fourth consecutive miss and only while a box is tracked.
        // Later misses only keep counting until a face returns.
        if (missedFrames_ == 4 && trackedBox_) {
            resetLiveness("face lost", step);
            trackedBox_.reset();
        }
        return step;
    }
    const FrameAnalysis::Recognized* recognized = analysis.recognized();
    // An unusable face still supplies a box, so it keeps the track and can trigger a jump reset.
    const NormalizedRect box = recognized ? recognized->result.face.normalizedBoundingBox
                                          : analysis.faceUnusable()->normalizedBoundingBox;
    // The jump is judged against the previous box before that box is replaced; after a reset the
    // frame still goes on to be ingested.
    if (trackedBox_ && faceTrackJumped(*trackedBox_, box)) resetLiveness("face track jumped", step);
    trackedBox_ = box;
    missedFrames_ = 0;
    if (!recognized) {
        step.kind = Kind::faceUnusable;
        return step;
    }
    step.kind = Kind::recognized;
    step.livenessFrame = recognized->livenessFrame;
    if (!recognized->livenessFrame.glare) return step;  // the crop failed: the frame is skipped
    // One snapshot per lane, in lane order, each from the analyzer that was just fed.
    for (auto& liveness : analyzers_) step.snapshots.push_back(liveness->ingest(recognized->livenessFrame));
    return step;
}

}  // namespace orvanta::testing
